/*
 * Turns XML property-list text into a bounded EmitterConfig, or into an error that says why not.
 * parseEmitter checks size and nesting before libplist sees the text, then readConfig runs a
 * DictReader over the top dictionary in three groups: emission, motion and look. A number out of
 * range is clamped with a warning, while a value of the wrong type fails the whole file. Reading
 * goes on after such a failure, but only the first error is kept and the config is then discarded.
 * Keys left out keep the defaults of EmitterConfig, apart from a few that are derived from other
 * keys.
 */
#include "engine/particles/emitter_config.h"

#include <plist/plist.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <optional>

#include "engine/core/log.h"

namespace loom {

namespace {

// Emitter files are flat; deeper nesting is refused before the parser sees it.
constexpr int kMaxNesting = 8;

using PlistHandle = std::unique_ptr<void, decltype(&plist_free)>;

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ':'; }

// A conservative count of open <dict>/<array> elements: comments or odd markup can
// only make it larger, which refuses a file no real emitter would look like.
bool nestingWithin(std::string_view xml, int limit) {
    int depth = 0;
    for (size_t i = xml.find('<'); i != std::string_view::npos; i = xml.find('<', i + 1)) {
        std::string_view rest = xml.substr(i + 1);
        bool closing = !rest.empty() && rest.front() == '/';
        if (closing) rest.remove_prefix(1);
        size_t nameLength = rest.starts_with("dict") ? 4 : rest.starts_with("array") ? 5 : 0;
        // The character after the name must end it, so "<dictionary>" is not taken for a "<dict>".
        if (nameLength == 0 || (rest.size() > nameLength && isNameChar(rest[nameLength]))) continue;
        if (closing) {
            // Stops at zero, so stray closing tags cannot build up credit that would hide deeper
            // nesting later on.
            depth = std::max(0, depth - 1);
            continue;
        }
        size_t end = rest.find('>');
        // "<dict/>" opens and closes at once and adds no depth. In "dict/>" the bracket is at
        // index 5 and the slash just before it at 4.
        bool selfClosing = end != std::string_view::npos && end > 0 && rest[end - 1] == '/';
        if (!selfClosing && ++depth > limit) return false;
    }
    return true;
}

// Reads typed, bounded values out of one plist dictionary; the first problem is kept.
class DictReader {
public:
    DictReader(plist_t dict, std::string_view label, std::string prefix, std::string& error)
        : dict_(dict), label_(label), prefix_(std::move(prefix)), error_(error) {}

    bool has(const char* key) const { return plist_dict_get_item(dict_, key) != nullptr; }

    // Leaves out untouched when the key is absent or its value unusable, so the caller's default
    // stands. Clamping happens in double before the cast, which keeps the result within the range
    // of T. An int target drops the fraction: 12.7 becomes 12.
    template <typename T>
    void number(const char* key, double lo, double hi, T& out) {
        plist_t node = plist_dict_get_item(dict_, key);
        if (!node) return;
        std::optional<double> value = readNumber(node, key);
        if (!value) return;
        double clamped = std::clamp(*value, lo, hi);
        if (clamped != *value) {
            log::warning("particles %.*s: %s%s = %g is out of range, using %g", static_cast<int>(label_.size()),
                         label_.data(), prefix_.c_str(), key, *value, clamped);
        }
        out = static_cast<T>(clamped);
    }

    void flag(const char* key, bool& out) {
        plist_t node = plist_dict_get_item(dict_, key);
        if (!node) return;
        if (plist_get_node_type(node) != PLIST_BOOLEAN) return fail(key, "is not a boolean");
        uint8_t v = 0;
        plist_get_bool_val(node, &v);
        out = v != 0;
    }

    void text(const char* key, std::string& out) {
        plist_t node = plist_dict_get_item(dict_, key);
        if (!node) return;
        if (plist_get_node_type(node) != PLIST_STRING) return fail(key, "is not a string");
        uint64_t length = 0;
        const char* p = plist_get_string_ptr(node, &length);
        out.assign(p ? p : "", p ? static_cast<size_t>(length) : 0);
    }

    // A colour dictionary {r, g, b, a}; components left out keep their value.
    void color(const char* key, ParticleColor& out) {
        plist_t node = plist_dict_get_item(dict_, key);
        if (!node) return;
        if (plist_get_node_type(node) != PLIST_DICT) return fail(key, "is not a dictionary of r, g, b, a");
        // The inner reader shares error_ and extends the prefix, so a bad red value is reported as
        // "startColor.r is not a number".
        DictReader inner(node, label_, prefix_ + key + ".", error_);
        inner.number("r", 0.0, 1.0, out.r);
        inner.number("g", 0.0, 1.0, out.g);
        inner.number("b", 0.0, 1.0, out.b);
        inner.number("a", 0.0, 1.0, out.a);
    }

    void fail(const char* key, const char* why) {
        // Later problems are dropped, so the message names the first bad key in reading order, not
        // in file order.
        if (error_.empty()) error_ = prefix_ + key + " " + why;
    }

private:
    std::optional<double> readNumber(plist_t node, const char* key) {
        double v = 0.0;
        switch (plist_get_node_type(node)) {
            case PLIST_REAL: plist_get_real_val(node, &v); break;
            case PLIST_UINT: {
                uint64_t raw = 0;
                plist_get_uint_val(node, &raw);
                v = static_cast<double>(static_cast<int64_t>(raw));  // negatives come back two's complement
                break;
            }
            default: fail(key, "is not a number"); return std::nullopt;
        }
        // NaN has to be refused here: std::clamp would let it through, and casting it to int is
        // undefined.
        if (!std::isfinite(v)) {
            fail(key, "is not a finite number");
            return std::nullopt;
        }
        return v;
    }

    plist_t dict_;
    std::string_view label_;
    std::string prefix_;
    std::string& error_;
};

void readEmission(DictReader& in, EmitterConfig& c) {
    in.number("maxParticles", 0, EmitterConfig::kMaxParticlesLimit, c.maxParticles);
    in.number("emissionRate", 0, EmitterConfig::kMaxRate, c.emissionRate);
    // The lower bound is that wide so that a negative duration, which means forever, passes
    // without a range warning. The next line then folds each negative value into -1, so -5 ends up
    // as -1.
    in.number("duration", -1e300, 3600, c.duration);
    if (c.duration < 0) c.duration = -1.0;
    in.number("life", 0, EmitterConfig::kMaxLife, c.life);
    in.number("lifeVariance", 0, EmitterConfig::kMaxLife, c.lifeVariance);
}

void readMotion(DictReader& in, EmitterConfig& c) {
    in.number("speed", -10000, 10000, c.speed);
    in.number("speedVariance", 0, 10000, c.speedVariance);
    in.number("angle", -3600, 3600, c.angle);
    in.number("angleVariance", 0, 3600, c.angleVariance);
    in.number("gravityX", -100000, 100000, c.gravityX);
    in.number("gravityY", -100000, 100000, c.gravityY);
    in.number("positionVarianceX", 0, 10000, c.positionVarianceX);
    in.number("positionVarianceY", 0, 10000, c.positionVarianceY);
    in.number("rotation", -3600, 3600, c.rotation);
    in.number("rotationVariance", 0, 3600, c.rotationVariance);
    in.number("spin", -36000, 36000, c.spin);
    in.number("spinVariance", 0, 36000, c.spinVariance);
}

void readLook(DictReader& in, EmitterConfig& c) {
    in.number("startSize", 0, 2048, c.startSize);
    in.number("startSizeVariance", 0, 2048, c.startSizeVariance);
    // Must come after startSize is read and before endSize. A file with startSize 20 and no
    // endSize then keeps its particles at 20 instead of shrinking them to the default 8.
    c.endSize = c.startSize;
    in.number("endSize", 0, 2048, c.endSize);
    in.number("endSizeVariance", 0, 2048, c.endSizeVariance);
    in.color("startColor", c.startColor);
    in.color("startColorVariance", c.startColorVariance);
    // The same for colour, component by component: an endColor that gives only a = 0 fades the
    // particle out and keeps the starting red, green and blue.
    c.endColor = c.startColor;
    in.color("endColor", c.endColor);
    in.color("endColorVariance", c.endColorVariance);
    in.text("texture", c.texture);
    in.flag("additive", c.additive);
}

// Fills in whichever of rate and cap the file left out.
void deriveEmission(const DictReader& in, EmitterConfig& c) {
    // readConfig has made sure that at least one of the two keys is given, so at most one of these
    // branches runs.
    if (!in.has("maxParticles")) {
        // Room for as many particles as can be alive at once, plus one. A rate of 20 with life 1
        // and variance 0.5 gives ceil(30) + 1 = 31.
        double living = std::ceil(c.emissionRate * (c.life + c.lifeVariance)) + 1.0;
        c.maxParticles = static_cast<int>(std::min<double>(living, EmitterConfig::kMaxParticlesLimit));
    }
    // The rate that keeps the system full: a cap of 50 with life 2 gives 25 a second. A life of
    // zero would divide by zero, so the rate then stays 0.
    if (!in.has("emissionRate") && c.life > 0) {
        c.emissionRate = std::min(c.maxParticles / c.life, EmitterConfig::kMaxRate);
    }
}

// Returns an empty string on success. After an error, c may be partly filled and must not be used.
std::string readConfig(plist_t root, std::string_view label, EmitterConfig& c) {
    std::string error;
    if (plist_get_node_type(root) != PLIST_DICT) return "the top level is not a dictionary";
    DictReader in(root, label, "", error);
    if (!in.has("life")) return "life is missing";
    if (!in.has("emissionRate") && !in.has("maxParticles")) return "neither emissionRate nor maxParticles is given";
    readEmission(in, c);
    readMotion(in, c);
    readLook(in, c);
    if (error.empty()) deriveEmission(in, c);
    return error;
}

}  // namespace

EmitterParse parseEmitter(std::string_view xml, std::string_view label) {
    EmitterParse out;
    if (xml.empty()) return {std::nullopt, "the file is empty"};
    // This limit also means the size fits the uint32_t that the parser call takes.
    if (xml.size() > kMaxEmitterBytes) return {std::nullopt, "the file is too large"};
    if (!nestingWithin(xml, kMaxNesting)) return {std::nullopt, "the file nests too deeply"};
    std::string text(xml);  // the parser gets a terminated copy
    plist_t raw = nullptr;
    plist_from_xml(text.c_str(), static_cast<uint32_t>(text.size()), &raw);
    if (!raw) return {std::nullopt, "the file is not an XML property list"};
    PlistHandle root(raw, &plist_free);
    EmitterConfig config;
    out.error = readConfig(root.get(), label, config);
    // Config is set only when the error is empty, so a caller can test either one.
    if (out.error.empty()) out.config = std::move(config);
    return out;
}

}  // namespace loom

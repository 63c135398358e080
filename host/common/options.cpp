/*
 * Turns the argument list into an Options value in one left-to-right pass, then checks the
 * combinations that no single argument can show to be wrong. Each value is tested as it is read,
 * and the first bad one ends the parse with a message and no options. A repeated argument
 * overwrites the earlier value.
 */
#include "host/common/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace loom::host {

namespace {

bool toSeconds(const std::string& s, double& out) {
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    // strtod accepts "nan", which compares false against both bounds, so isfinite has to reject
    // it. errno catches overflow, and *end catches trailing text such as "5s". On failure the
    // output keeps its old value.
    if (s.empty() || errno || *end || !std::isfinite(v) || v < 0 || v > 3600) return false;
    out = v;
    return true;
}

bool toSeed(const std::string& s, unsigned& out) {
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(s.c_str(), &end, 10);
    // strtoull accepts a minus sign and wraps: "-18446744073709551615" would come out as 1, hence
    // the test of the first character. The empty test comes before it because front() needs a
    // character. The wide type lets 4294967296 be seen as too large instead of being cut to 0.
    if (s.empty() || errno || *end || s.front() == '-' || v > 0xFFFFFFFFULL) return false;
    out = static_cast<unsigned>(v);
    return true;
}

}  // namespace

const char* usageText() {
    return "usage: runway-dreams [--headless] [--seed N] [--data-dir DIR] [--assets DIR]\n"
           "                     [--script FILE] [--trace FILE] [--start SCENE] [--autoplay]\n"
           "                     [--capture-dir DIR] [--host-delay SECONDS] [--promo-url URL]\n"
           "                     [--net-timeout SECONDS] [--privacy-url URL] [--record FILE]\n"
           "                     [--check-assets] [--demo]\n"
           "  --net-timeout S  the total time-out of every HTTP request and download\n"
           "                   (default: the engine's). Headless, the network takes no virtual\n"
           "                   time: each frame waits for the transfers out to finish.\n";
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string* error) {
    Options o;
    auto fail = [&](std::string why) -> std::optional<Options> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like, so "-" can reach --script and --trace,
        // and moves i past it so that the loop does not read it as an option.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--check-assets") {
            o.checkAssets = true;
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--seed") {
            if (!value(v) || !toSeed(v, o.seed)) return fail("--seed takes a whole number from 0 to 4294967295");
            // Tells an explicit --seed 1 from the default 1; the window's recorder is handed the
            // seed in Options only when this is set.
            o.seedGiven = true;
        } else if (a == "--host-delay") {
            if (!value(v) || !toSeconds(v, o.hostDelay)) return fail("--host-delay takes seconds from 0 to 3600");
        } else if (a == "--data-dir") {
            if (!value(o.dataDir) || o.dataDir.empty()) return fail("--data-dir takes a directory");
        } else if (a == "--assets") {
            if (!value(o.assetsDir) || o.assetsDir.empty()) return fail("--assets takes a directory");
        } else if (a == "--script") {
            if (!value(o.scriptFile) || o.scriptFile.empty()) return fail("--script takes a file or -");
        } else if (a == "--trace") {
            if (!value(o.traceFile) || o.traceFile.empty()) return fail("--trace takes a file or -");
        } else if (a == "--start") {
            if (!value(o.startScene) || o.startScene.empty()) return fail("--start takes a scene class name");
        } else if (a == "--capture-dir") {
            if (!value(o.captureDir) || o.captureDir.empty()) return fail("--capture-dir takes a directory");
        } else if (a == "--promo-url") {
            if (!value(o.promoUrl)) return fail("--promo-url takes an address");
        } else if (a == "--net-timeout") {
            // Zero passes toSeconds but means the engine's own time-out in Options, so it is
            // refused here.
            if (!value(v) || !toSeconds(v, o.netTimeout) || o.netTimeout <= 0) {
                return fail("--net-timeout takes seconds above 0, up to 3600");
            }
        } else if (a == "--privacy-url") {
            if (!value(o.privacyUrl)) return fail("--privacy-url takes an address");
        } else if (a == "--record") {
            if (!value(o.recordFile) || o.recordFile.empty()) return fail("--record takes a file");
        } else {
            return fail("unknown argument '" + a + "'");
        }
    }
    // Comes before the conflict checks, so --check-assets with --script is refused as --autoplay
    // would be, and with --record as --headless would be.
    if (o.checkAssets) {
        o.headless = true;
        o.autoplay = true;
    }
    if (o.autoplay && !o.scriptFile.empty()) return fail("--autoplay and --script cannot be used together");
    if (!o.recordFile.empty() && o.headless) return fail("--record needs the window (not --headless)");
    if (!o.recordFile.empty() && (o.autoplay || !o.scriptFile.empty()))
        return fail("--record records the mouse: not with --script or --autoplay");
    return o;
}

}  // namespace loom::host

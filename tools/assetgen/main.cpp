// Builds the placeholder asset pack from the sources under assets/: copies the node
// trees and particle files, and makes a labelled, coloured PNG for every texture and
// a short tone MP3 for every sound that the sources name.
//
//   assetgen SOURCE_DIR OUT_DIR
//
// pack.txt and the per-level manifests in packs/*.txt list what the game's code names
// directly (textures with a size, a shape, a colour and a label; sounds with a length). Textures that node trees and particle
// files name are added with the size their node gives, or a default.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <jansson.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tools/assetgen/tone_mp3.h"

namespace fs = std::filesystem;

namespace {

// Rect has square corners, Round has rounded ones, and Circle fills the whole width and height, so
// it is an ellipse when they differ.
enum class Shape { Rect, Round, Circle };

struct TextureSpec {
    int w = 64, h = 64;
    Shape shape = Shape::Round;
    SDL_Color color{0, 0, 0, 0};
    // When false, the colour is derived from the texture's name and the field above is not used.
    bool colorGiven = false;
    std::string label;
    bool listed = false;  // from pack.txt (wins over sizes found in node trees)
};

struct SoundSpec {
    double seconds = 0.3;
};

// Everything the sources ask for, keyed by path relative to the output directory, so a name used
// in many places is written once. Errors are gathered here and printed together, not one per run.
struct Pack {
    std::map<std::string, TextureSpec> textures;
    std::map<std::string, SoundSpec> sounds;
    std::vector<std::string> errors;
};

// FNV-1a over the bytes. Unsigned arithmetic wraps by definition, so a name gives the same value,
// and so the same colour and tone, on every run.
uint32_t hashOf(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// Each channel comes from a different shift of the hash and lands between 70 and 219: 299 gives 70
// + 149 = 219, and 300 gives 70 again.
SDL_Color colorFor(const std::string& name) {
    uint32_t h = hashOf(name);
    // Soft, saturated colours that labels read well on.
    auto channel = [](uint32_t v) { return static_cast<Uint8>(70 + v % 150); };
    return {channel(h), channel(h >> 8), channel(h >> 16), 255};
}

bool parseColor(const std::string& text, SDL_Color& out) {
    if (text.size() != 7 || text[0] != '#') return false;
    unsigned v = 0;
    if (std::sscanf(text.c_str() + 1, "%6x", &v) != 1) return false;
    // The casts keep the low eight bits of each shift: #ff8000 gives 255, 128, 0. On failure the
    // caller's colour is left as it was.
    out = {static_cast<Uint8>(v >> 16), static_cast<Uint8>(v >> 8), static_cast<Uint8>(v), 255};
    return true;
}

// Splits at spaces and tabs outside quotes. The flag `any` remembers that a quote was seen, so an
// empty pair of quotes still counts as a word, which lets a manifest ask for a texture without a
// label. An unclosed quote runs to the end of the line.
std::vector<std::string> splitQuoted(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (any || !cur.empty()) out.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur.push_back(c);
        }
    }
    if (any || !cur.empty()) out.push_back(cur);
    return out;
}

// For example, ui/play_button.png becomes "play button".
std::string baseLabel(const std::string& path) {
    std::string stem = fs::path(path).stem().string();
    std::replace(stem.begin(), stem.end(), '_', ' ');
    return stem;
}

void readManifest(const fs::path& file, Pack& pack) {
    std::ifstream in(file);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // The first # starts a comment only at the start of the line or after a space, and with a
        // space behind it, so a colour such as #ff8000 is not cut off.
        if (auto hash = line.find('#'); hash != std::string::npos && (hash == 0 || line[hash - 1] == ' ') &&
                                        line.compare(hash, 2, "# ") == 0) {
            line = line.substr(0, hash);
        }
        auto words = splitQuoted(line);
        if (words.empty()) continue;
        std::string where = file.string() + ":" + std::to_string(lineNo) + ": ";
        if (words[0] == "texture" && words.size() >= 4) {
            TextureSpec t;
            t.listed = true;
            // atoi gives 0 for text that is no number, which the clamp raises to 1; 5000 comes
            // down to 4096.
            t.w = std::clamp(std::atoi(words[2].c_str()), 1, 4096);
            t.h = std::clamp(std::atoi(words[3].c_str()), 1, 4096);
            t.label = baseLabel(words[1]);
            // The optional words may come in any order. One that is neither a shape nor a colour
            // becomes the label, and the last of a kind wins.
            for (size_t i = 4; i < words.size(); ++i) {
                const std::string& w = words[i];
                if (w == "rect") t.shape = Shape::Rect;
                else if (w == "round") t.shape = Shape::Round;
                else if (w == "circle") t.shape = Shape::Circle;
                else if (parseColor(w, t.color)) t.colorGiven = true;
                else t.label = w;
            }
            // A later line for the same path replaces the whole earlier entry, so a level manifest
            // overrides pack.txt.
            pack.textures[words[1]] = t;
        } else if (words[0] == "sound" && words.size() >= 2) {
            SoundSpec s;
            if (words.size() >= 3) s.seconds = std::clamp(std::atof(words[2].c_str()), 0.05, 10.0);
            pack.sounds[words[1]] = s;
        } else {
            pack.errors.push_back(where + "expected 'texture PATH W H [shape] [#rrggbb] [label]' or 'sound PATH [seconds]'");
        }
    }
}

// Records a texture found in a node tree or particle file. A manifest entry is left alone;
// otherwise the last real size found wins, and a mention without a size (0, 0) keeps what is
// there, at first the default 64 x 64.
void noteTexture(Pack& pack, const std::string& name, int w, int h) {
    if (name.empty()) return;
    auto& t = pack.textures[name];
    if (t.listed) return;
    if (t.label.empty()) t.label = baseLabel(name);
    if (w > 0 && h > 0) {
        t.w = std::clamp(w, 1, 4096);
        t.h = std::clamp(h, 1, 4096);
        // Screen-sized pictures are backgrounds: square corners, filling the screen.
        if (t.w >= 500 && t.h >= 500) t.shape = Shape::Rect;
    }
}

// Accepts a size written as [w, h] or as an object with named members. A missing size or member
// gives 0, which noteTexture takes as no size given.
int sizeMember(json_t* size, int index, const char* key) {
    if (json_is_array(size)) return static_cast<int>(json_number_value(json_array_get(size, static_cast<size_t>(index))));
    if (json_is_object(size)) return static_cast<int>(json_number_value(json_object_get(size, key)));
    return 0;
}

// Every "texture" a node tree names, with the size its node asks for.
void scanJson(json_t* value, Pack& pack) {
    if (json_is_object(value)) {
        json_t* tex = json_object_get(value, "texture");
        if (json_is_string(tex)) {
            json_t* size = json_object_get(value, "size");
            noteTexture(pack, json_string_value(tex), sizeMember(size, 0, "width"), sizeMember(size, 1, "height"));
        }
        const char* key = nullptr;
        json_t* member = nullptr;
        // This visits the "texture" member again as a plain string; it passes size 0, so the size
        // noted above survives.
        json_object_foreach(value, key, member) scanJson(member, pack);
    } else if (json_is_array(value)) {
        size_t i = 0;
        json_t* item = nullptr;
        json_array_foreach(value, i, item) scanJson(item, pack);
    } else if (json_is_string(value)) {
        std::string s = json_string_value(value);
        // Catches image names under other keys as well. The length test leaves out a bare ".png".
        if (s.size() > 4 && s.compare(s.size() - 4, 4, ".png") == 0) noteTexture(pack, s, 0, 0);
    }
}

void scanPlist(const fs::path& file, Pack& pack) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    // A text search, not a plist parse: [^<]+ keeps a match inside one string element. The pattern
    // is static so that it is compiled once for all files.
    static const std::regex png("<string>([^<]+\\.png)</string>");
    std::string text = ss.str();
    for (std::sregex_iterator it(text.begin(), text.end(), png), end; it != end; ++it) noteTexture(pack, (*it)[1], 16, 16);
}

void fillShape(SDL_Surface* s, const TextureSpec& t, SDL_Color c) {
    auto* px = static_cast<Uint32*>(s->pixels);
    // The pitch is in bytes and px steps in 32-bit pixels, hence the division; rows may be padded,
    // so the width cannot stand in for it.
    int pitch = s->pitch / 4;
    SDL_Color edge{static_cast<Uint8>(c.r * 3 / 5), static_cast<Uint8>(c.g * 3 / 5), static_cast<Uint8>(c.b * 3 / 5), 255};
    float rx = t.w / 2.0f, ry = t.h / 2.0f;
    float radius = std::min(t.w, t.h) * 0.2f;
    // The outline is a 24th of the shorter side, within 1 to 4 pixels: 16 gives 1, 64 gives 2, 240
    // gives 4.
    int border = std::clamp(std::min(t.w, t.h) / 24, 1, 4);
    for (int y = 0; y < t.h; ++y) {
        for (int x = 0; x < t.w; ++x) {
            float fx = x + 0.5f, fy = y + 0.5f;
            float inside = 1.0f;  // distance inwards from the edge, in pixels (negative: outside)
            if (t.shape == Shape::Circle) {
                float dx = (fx - rx) / rx, dy = (fy - ry) / ry;
                // The distance is measured in units of each half-axis and scaled back by the
                // shorter one. That is exact for a circle and approximate for an ellipse, where
                // the outline varies in width.
                inside = (1.0f - std::sqrt(dx * dx + dy * dy)) * std::min(rx, ry);
            } else {
                float ex = std::min(fx, t.w - fx), ey = std::min(fy, t.h - fy);
                inside = std::min(ex, ey);
                // Only pixels near two edges at once belong to a corner; they are measured from
                // the centre of its arc. With radius 20 and both distances 2, the result is 20 -
                // 25.5 = -5.5, so the pixel is outside.
                if (t.shape == Shape::Round && ex < radius && ey < radius) {
                    float dx = radius - ex, dy = radius - ey;
                    inside = radius - std::sqrt(dx * dx + dy * dy);
                }
            }
            SDL_Color col = inside < border ? edge : c;
            Uint8 a = inside <= 0 ? 0 : 255;
            px[y * pitch + x] = SDL_MapRGBA(s->format, col.r, col.g, col.b, a);
        }
    }
}

// A missing font, an empty label or a very small surface just leaves the picture without text.
void drawLabel(SDL_Surface* s, TTF_Font* font, const std::string& label) {
    if (!font || label.empty() || s->w < 12 || s->h < 8) return;
    SDL_Surface* text = TTF_RenderUTF8_Blended(font, label.c_str(), SDL_Color{20, 20, 30, 255});
    if (!text) return;
    // The label shrinks to fit but is never enlarged. On a 64 x 64 texture, text of 120 x 33 is
    // limited by its width, 57.6 / 120 = 0.48, and is drawn at 57 x 15.
    double fit = std::min({1.0, (s->w * 0.9) / text->w, (s->h * 0.6) / text->h});
    SDL_Rect dst{0, 0, std::max(1, static_cast<int>(text->w * fit)), std::max(1, static_cast<int>(text->h * fit))};
    dst.x = (s->w - dst.w) / 2;
    dst.y = (s->h - dst.h) / 2;
    SDL_SetSurfaceBlendMode(text, SDL_BLENDMODE_BLEND);
    SDL_BlitScaled(text, nullptr, s, &dst);
    SDL_FreeSurface(text);
}

bool writeTexture(const fs::path& out, const TextureSpec& t, const std::string& name, TTF_Font* font) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, t.w, t.h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    fillShape(s, t, t.colorGiven ? t.color : colorFor(name));
    drawLabel(s, font, t.label);
    fs::create_directories(out.parent_path());
    bool ok = IMG_SavePNG(s, out.string().c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

// pack.txt, and the per-level manifests under packs/: read, never copied into the pack.
bool isManifest(const fs::path& rel) {
    // Compares the first path component: packs/one.txt is a manifest, while packs/one.png and
    // ui/packs/one.txt are not.
    return rel == "pack.txt" || (rel.begin() != rel.end() && *rel.begin() == "packs" && rel.extension() == ".txt");
}

// One of 24 steps from 330 to 962.5, fixed by the name; two names can share a tone.
double toneFor(const std::string& name) { return 330.0 + (hashOf(name) % 24) * 27.5; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: assetgen SOURCE_DIR OUT_DIR\n");
        return 2;
    }
    fs::path src = argv[1], out = argv[2];
    Pack pack;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    // Directory order is unspecified. Sorting makes the result repeatable where the last manifest
    // line or the last size found wins.
    std::sort(files.begin(), files.end());
    // The manifests: pack.txt for the shared screens, then one file a level under packs/.
    if (fs::exists(src / "pack.txt")) readManifest(src / "pack.txt", pack);
    // Every manifest is read before any node tree is scanned, because noteTexture must already see
    // which textures are listed.
    for (const fs::path& f : files) {
        if (isManifest(fs::relative(f, src)) && f.filename() != "pack.txt") readManifest(f, pack);
    }
    for (const fs::path& f : files) {
        std::string ext = f.extension().string();
        fs::path rel = fs::relative(f, src);
        if (isManifest(rel) || ext == ".md") continue;
        if (ext == ".csb") {
            json_error_t err;
            json_t* root = json_load_file(f.string().c_str(), 0, &err);
            if (!root) {
                // A tree that does not parse is neither scanned nor copied, but the loop goes on
                // so that one run reports all broken files.
                pack.errors.push_back(f.string() + ":" + std::to_string(err.line) + ": " + err.text);
                continue;
            }
            scanJson(root, pack);
            json_decref(root);
        } else if (ext == ".plist") {
            scanPlist(f, pack);
        }
        fs::create_directories((out / rel).parent_path());
        // Files of other types are copied too, just without being searched for names.
        fs::copy_file(f, out / rel, fs::copy_options::overwrite_existing);
    }
    for (const std::string& e : pack.errors) std::fprintf(stderr, "assetgen: %s\n", e.c_str());
    // Stops before any image or sound is made; the files copied above stay in the output
    // directory.
    if (!pack.errors.empty()) return 1;

    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_Init(0);
    IMG_Init(IMG_INIT_PNG);
    TTF_Init();
    // The font may be absent: drawLabel accepts null, so the textures are then made without
    // labels.
    TTF_Font* font = TTF_OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 28);
    int failures = 0;
    // This runs after the copying, so a generated picture replaces a copied file with the same
    // path.
    for (const auto& [name, desc] : pack.textures) {
        if (!writeTexture(out / name, desc, name, font)) {
            std::fprintf(stderr, "assetgen: cannot write %s\n", name.c_str());
            // A failed file is counted and the rest are still tried; any failure makes the exit
            // status 1.
            ++failures;
        }
    }
    for (const auto& [name, desc] : pack.sounds) {
        fs::create_directories((out / name).parent_path());
        if (!loom::assetgen::writeToneMp3((out / name).string(), desc.seconds, toneFor(name))) {
            std::fprintf(stderr, "assetgen: cannot write %s\n", name.c_str());
            ++failures;
        }
    }
    if (font) TTF_CloseFont(font);
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
    std::printf("assetgen: %zu textures, %zu sounds into %s\n", pack.textures.size(), pack.sounds.size(),
                out.string().c_str());
    return failures == 0 ? 0 : 1;
}

#pragma once
// Links the game asks the desktop to open: a note in the window for two seconds
// ("would open: <link>"), and a web link handed to the desktop's own opener
// (xdg-open) when one is installed. Other links (the store's market:// ones) have
// nothing on a desktop to open them; the note shows what a phone would do.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace loom::host {

class LinkOpener {
public:
    static constexpr uint64_t kNoteMilliseconds = 2000;

    ~LinkOpener();
    void open(const std::string& url);
    // The note to show at `nowMs` (SDL ticks); empty when none is up.
    std::string note(uint64_t nowMs) const;
    // Collects openers that have finished.
    void reap();

    // Web links only, and only ones that are a single plain word of printable ASCII:
    // the opener gets the link as one argument, never through a shell.
    static bool isWebLink(const std::string& url);

private:
    std::string note_;
    uint64_t noteUntil_ = 0;
    std::vector<pid_t> children_;
};

}  // namespace loom::host

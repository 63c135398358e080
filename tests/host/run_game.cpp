/*
 * Starts the game binary with pipes on its three standard streams and turns its run into a
 * GameRun. Input is written first and its pipe closed, then both outputs are read until each
 * reaches end of file, and only then is the child reaped for its status. The plain and the
 * signalling launcher share this path and differ only in the callback they pass. The remaining
 * helpers handle the text that goes into a run and the trace that comes out.
 */
#include "host/run_game.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <cstdlib>
#include <functional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace loom::testing {

namespace {

// Spawns the binary and collects its output; `poke`, when given, is called about every
// 50 ms while the child runs (it may signal it).
GameRun spawnGame(const std::vector<std::string>& args, const std::string& input, const std::vector<std::string>& env,
                  const std::function<void(pid_t)>& poke) {
    GameRun run;
    int in[2], out[2], err[2];
    // A failed pipe or spawn returns the default GameRun, whose status of -1 no exited child can
    // give.
    if (pipe(in) || pipe(out) || pipe(err)) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // After the three dup2 steps the child drops the original descriptors. If it kept in[1], its
    // own standard input would never reach end of file.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);

    std::vector<std::string> argvStore{LOOM_GAME_BINARY};
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers borrow from argvStore, so the store must be complete first: a later insertion
    // could move the strings and leave them dangling. envp depends on envStore in the same way.
    for (auto& a : argvStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
    envStore.insert(envStore.end(), env.begin(), env.end());
    // Under the sanitizers the game binary's exit reports the GL driver's allocations
    // from a module already unloaded, which no suppression can name; the game's own
    // leaks are checked in-process by the engine and game suites.
    envStore.push_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the child's ends. While it held out[1] or err[1], the reads below would
    // never see end of file and the loop would not finish.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        return run;
    }
    if (!input.empty()) {
        ssize_t ignored = write(in[1], input.data(), input.size());
        (void)ignored;
    }
    close(in[1]);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    char buf[4096];
    for (;;) {
        if (open == 0) break;
        int ready = poll(fds, 2, poke ? 50 : -1);
        if (ready < 0) break;
        if (poke) poke(pid);
        if (ready == 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                // poll skips a negative descriptor, so the closed stream stays quiet while the
                // other is drained.
                fds[i].fd = -1;
                --open;
            } else {
                sinks[i]->append(buf, static_cast<size_t>(n));
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by signal 15 gives 128 + 15 = 143; killedBySignal tells that apart from a
    // child that exits with 143 itself.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.killedBySignal = WIFSIGNALED(status);
    return run;
}

}  // namespace

GameRun runGame(const std::vector<std::string>& args, const std::string& input, const std::vector<std::string>& env) {
    return spawnGame(args, input, env, {});
}

GameRun runGameThenSignal(const std::vector<std::string>& args, int signal, const std::function<bool()>& ready) {
    bool sent = false;
    return spawnGame(args, {}, {}, [&](pid_t pid) {
        if (!sent && ready()) {
            ::kill(pid, signal);
            sent = true;
        }
    });
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string scratchDir(const std::string& tag) {
    std::string templ = (std::filesystem::temp_directory_path() / ("rda-" + tag + "-XXXXXX")).string();
    char* made = mkdtemp(templ.data());
    return made ? std::string(made) : std::string();
}

std::vector<std::string> traceEvents(const std::string& trace, const std::string& ev) {
    std::vector<std::string> lines;
    std::istringstream in(trace);
    std::string line;
    // The closing quote is part of the needle, so asking for "sound" does not also match
    // "sound-stop".
    std::string needle = "\"ev\":\"" + ev + "\"";
    while (std::getline(in, line)) {
        if (line.find(needle) != std::string::npos) lines.push_back(line);
    }
    return lines;
}

}  // namespace loom::testing

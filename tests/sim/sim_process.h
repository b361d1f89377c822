// Runs verdimet-sim as a child process for a test: its port path, and a clean end however the
// test ends (closing its standard input stops it; a simulator that does not stop is killed).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

class SimProcess {
  public:
    // Starts the simulator with the options and reads its "port: PATH" line.
    explicit SimProcess(const std::vector<std::string>& options) {
        start(options);
        const std::string line = readLine(10000);
        if (line.rfind("port: ", 0) != 0) {
            stop();
            throw std::runtime_error("the simulator printed \"" + line + "\", not its port");
        }
        port_ = line.substr(6);
    }
    ~SimProcess() { stop(); }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Runs the simulator with options that make it end by itself (--write-image); returns
    // whether it ended with status 0.
    static bool runToEnd(const std::vector<std::string>& options) {
        SimProcess sim;
        sim.start(options);
        return sim.stop();
    }

    const std::string& port() const { return port_; }

    // Writes a command line to its standard input ("grow 3") and returns the line it answers.
    std::string command(const std::string& line) {
        const std::string text = line + "\n";
        if (::write(stdin_, text.data(), text.size()) != ssize_t(text.size())) return "";
        return readLine(10000);
    }

    // Closes its standard input and waits for it to end (killing it after 5 s); returns
    // whether it ended by itself with status 0.
    bool stop() {
        if (stdin_ >= 0) ::close(stdin_), stdin_ = -1;
        if (stdout_ >= 0) ::close(stdout_), stdout_ = -1;
        if (pid_ < 0) return true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                pid_ = -1;
                return false;
            }
            poll(nullptr, 0, 10);
        }
        pid_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

  private:
    SimProcess() = default;

    void start(const std::vector<std::string>& options) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<std::string> args = {VERDIMET_SIM_PATH};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
        if (failed) {
            pid_ = -1;
            throw std::runtime_error("cannot start " + args[0]);
        }
    }

    std::string readLine(int timeoutMs) {
        std::string line;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        char c;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd fd{stdout_, POLLIN, 0};
            if (poll(&fd, 1, 100) <= 0) continue;
            if (::read(stdout_, &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        return line;
    }

    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    std::string port_;
};

}  // namespace testing_support

// Runs the built verdimet-cli in the current folder and collects its exit status and output.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

extern char** environ;

namespace testing_support {

struct CliRun {
    int status = -1;
    std::string out, err;
};

constexpr const char* kCliStdout = "cli-stdout.txt";

// GPS logger times are taken as UTC: the child runs in that zone, whatever the machine's. Its
// user data (the download archive) goes to "xdg-data" and its log to "xdg-state" in the current
// folder, never to the user's own; `environment` ("NAME=value") overrides either. Standard output
// goes to `outPath`; only the default file is read back into `out` (another path, such as
// /dev/full, is there to make writing fail).
inline CliRun runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& outPath = kCliStdout,
                         const std::vector<std::string>& environment = {}) {
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    std::vector<std::string> variables = environment;
    // Each name once: what is given first wins.
    auto add = [&](const std::string& variable) {
        const std::string name = variable.substr(0, variable.find('=') + 1);
        for (const std::string& v : variables)
            if (v.rfind(name, 0) == 0) return;
        variables.push_back(variable);
    };
    add("TZ=UTC");
    add("XDG_DATA_HOME=" + (std::filesystem::current_path() / "xdg-data").string());
    add("XDG_STATE_HOME=" + (std::filesystem::current_path() / "xdg-state").string());
    for (char** e = environ; *e; ++e)
        add(*e);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, "cli-stderr.txt", O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    CliRun run;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (outPath == kCliStdout) run.out = readFile(outPath);
    run.err = readFile("cli-stderr.txt");
    return run;
}

// The built verdimet-cli.
// Where runProgram's child keeps its log, and the image it cannot decode.
inline constexpr const char* kCliLog = "xdg-state/verdimet/logfile.log";
inline constexpr const char* kCliErrorData = "xdg-state/verdimet/error-data.bin";

inline CliRun runCli(const std::vector<std::string>& args, const std::string& outPath = kCliStdout,
                     const std::vector<std::string>& environment = {}) {
    return runProgram(VERDIMET_CLI_PATH, args, outPath, environment);
}

}  // namespace testing_support

// The simulated instrument's end of the serial line: a pseudo-terminal reached through a
// symbolic link that keeps its path when the instrument restarts and the terminal is made anew.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "sim/image_writer.h"
#include "sim/instrument.h"

namespace verdimet::sim {

struct TLineOptions {
    std::string link;     // the path hosts open; "" makes one in a new temporary folder
    int baud = 0;         // the instrument's line rate; 0 answers at any rate
    bool pace = false;    // send no faster than the line rate
    int restartMs = 400;  // how long the line is down while the instrument restarts
    // Told every line that arrives on the stop descriptor (standard input) while serving.
    std::function<void(const std::string& line)> onInputLine;
};

class TPtyLine {
  public:
    TPtyLine(TInstrument& instrument, TLineOptions options);
    ~TPtyLine();
    TPtyLine(const TPtyLine&) = delete;
    TPtyLine& operator=(const TPtyLine&) = delete;

    // Makes the terminal and the link; returns the link's path. Raises on failure.
    std::string open();
    // Serves until the stop descriptor (standard input) reaches its end or fails, or until
    // SIGTERM, SIGINT or SIGHUP arrive.
    void serve(int stopFd);

  private:
    using Clock = std::chrono::steady_clock;

    void makeTerminal();
    void closeTerminal();
    void receive(Clock::time_point now);
    void send(Clock::time_point now);
    int lineSpeed() const;
    // Milliseconds until something is due (the next paced byte, the instrument's timer).
    int dueInMs(Clock::time_point now) const;
    bool restart(int stopFd);
    // Reads what the stop descriptor holds; false at its end.
    bool readInput(int stopFd);

    TInstrument& instrument_;
    TLineOptions options_;
    std::string folder_;  // the temporary folder of the link, removed at the end
    int master_ = -1;
    int slave_ = -1;  // held open so the line stays up between hosts
    TBytes output_;
    size_t sent_ = 0;
    std::string inputLine_;  // standard input up to its next line feed
    Clock::time_point nextByte_;
    Clock::time_point start_ = Clock::now();
};

}  // namespace verdimet::sim

// The engine log: levelled lines on spdlog behind one global on/off switch
// (the game's debug flag drives it). Lines carry no behaviour.
// Problems with the player's data or the game's resources (a record set aside, a
// store that cannot be written, a broken template, a failed download) are never
// muted: they go to stderr and to a size-limited file in the data folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ink::log {

enum class Level { Debug, Info, Warn, Error };

void setEnabled(bool enabled);
bool enabled();

void write(Level level, std::string_view line);
inline void debug(std::string_view line) {
    write(Level::Debug, line);
}
inline void info(std::string_view line) {
    write(Level::Info, line);
}
inline void warn(std::string_view line) {
    write(Level::Warn, line);
}
inline void error(std::string_view line) {
    write(Level::Error, line);
}

// Always written, whatever the switch.
void problem(std::string_view line);
// Where problem lines are kept as well ("" for nowhere); the file is replaced by a
// fresh one, the old kept as "<path>.1", once it passes kMaxProblemFileBytes.
void setProblemFile(const std::string& path);
inline constexpr size_t kMaxProblemFileBytes = 256u << 10;

// Tests read what was logged while the switch was on, and every problem line.
void setCapture(bool capture);
// A copy: kits log from their own threads.
std::vector<std::string> captured();
void clearCaptured();

}  // namespace ink::log

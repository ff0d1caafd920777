// The engine log: levelled lines on spdlog behind one global on/off switch
// (the game's debug flag drives it). Lines carry no behaviour.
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

// Tests read what was logged while the switch was on.
void setCapture(bool capture);
const std::vector<std::string>& captured();
void clearCaptured();

}  // namespace ink::log

// The data files the random person starts on: a small file with what a
// person keeps in one (projects with nested tasks three levels deep,
// contexts given to tasks, notes, a long note, starred tasks in the starred
// order, due dates long past and far ahead, completed tasks), and an empty
// one. Written through the SQLite store, as the program writes them.
#pragma once

#include <filesystem>
#include <string>

namespace vorbel::monkey {

// Writes the file with tasks at `file`; false with the reason in `error`.
bool MakeTasksFile(const std::filesystem::path& file, std::string* error);
// Writes a data file without tasks or contexts.
bool MakeEmptyFile(const std::filesystem::path& file, std::string* error);

}  // namespace vorbel::monkey

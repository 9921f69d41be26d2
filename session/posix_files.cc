/*
 * Answers file operations with fixed door error codes and touches no disk: reads give 53, writes
 * and record opens 57, and Exists says false. Output arguments stay as the caller passed them, and
 * Resolve hands back the path it was given.
 */
#include "session/posix_files.h"

namespace quentar {
ErrorCode ErrorCodeForErrno(int) { return 57; }
PosixFileSystem::PosixFileSystem(std::string baseDir) : baseDir_(std::move(baseDir)) {}
bool PosixFileSystem::Exists(const std::string&) { return false; }
ErrorCode PosixFileSystem::ReadLines(const std::string&, size_t, std::vector<std::string>&) { return 53; }
ErrorCode PosixFileSystem::ReadBytes(const std::string&, size_t, std::string&) { return 53; }
ErrorCode PosixFileSystem::WriteFile(const std::string&, std::string_view) { return 57; }
ErrorCode PosixFileSystem::ReplaceFile(const std::string&, std::string_view) { return 57; }
ErrorCode PosixFileSystem::OpenRecords(const std::string&, LockMode, std::unique_ptr<RecordFile>&) { return 57; }
std::string PosixFileSystem::Resolve(const std::string& path) const { return path; }
}  // namespace quentar

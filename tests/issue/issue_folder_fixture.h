// A private copy of an issue folder of the source tree, in a temporary
// folder of its own, for planting faults; removed with the object.
#pragma once

#include <filesystem>
#include <string>

class TIssueCopy {
public:
    explicit TIssueCopy(const std::string& issue);
    ~TIssueCopy();
    TIssueCopy(const TIssueCopy&) = delete;
    TIssueCopy& operator=(const TIssueCopy&) = delete;

    std::filesystem::path Dir;

    std::string Read(const std::string& file) const;
    void Write(const std::string& file, const std::string& bytes) const;
    void Append(const std::string& file, const std::string& bytes) const;
    // Replaces the first occurrence of from in file; the test fails when there is none.
    void Replace(const std::string& file, const std::string& from, const std::string& to) const;
    // The 1-based line of file on which text first occurs, 0 when it does not.
    std::size_t LineOf(const std::string& file, const std::string& text) const;
    // The 1-based column in its line at which text first occurs, 0 when it does not.
    std::size_t ColumnOf(const std::string& file, const std::string& text) const;

private:
    std::filesystem::path Root;
};

#include "tests/issue/issue_folder_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

TIssueCopy::TIssueCopy(const std::string& issue) {
    std::string tmpl = (fs::temp_directory_path() / "vesk-issue-test.XXXXXX").string();
    Root = mkdtemp(tmpl.data());
    Dir = Root / issue;
    fs::copy(fs::path(VESK_SOURCE_DIR) / "issues" / issue, Dir, fs::copy_options::recursive);
}

TIssueCopy::~TIssueCopy() {
    std::error_code ec;
    fs::remove_all(Root, ec);
}

std::string TIssueCopy::Read(const std::string& file) const {
    std::ifstream in(Dir / file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void TIssueCopy::Write(const std::string& file, const std::string& bytes) const {
    std::ofstream out(Dir / file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void TIssueCopy::Append(const std::string& file, const std::string& bytes) const { Write(file, Read(file) + bytes); }

void TIssueCopy::Replace(const std::string& file, const std::string& from, const std::string& to) const {
    std::string text = Read(file);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " is not in " << file;
    text.replace(at, from.size(), to);
    Write(file, text);
}

std::size_t TIssueCopy::LineOf(const std::string& file, const std::string& text) const {
    const std::string bytes = Read(file);
    const std::size_t at = bytes.find(text);
    if (at == std::string::npos) return 0;
    return 1 +
           static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

std::size_t TIssueCopy::ColumnOf(const std::string& file, const std::string& text) const {
    const std::string bytes = Read(file);
    const std::size_t at = bytes.find(text);
    if (at == std::string::npos) return 0;
    const std::size_t lineEnd = at == 0 ? std::string::npos : bytes.rfind('\n', at - 1);
    return lineEnd == std::string::npos ? at + 1 : at - lineEnd;
}

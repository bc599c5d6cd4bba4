// A regular file is read whole up to its limit, and one byte past it is refused as too large, wherever the limit
// falls against the pieces the file is read in.
#include "platform/base/checked_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace rulo {
namespace {

namespace fs = std::filesystem;

class ReadRegularFileAtItsLimit : public ::testing::TestWithParam<std::size_t> {
 protected:
  ReadRegularFileAtItsLimit() { fs::create_directories(dir); }
  ~ReadRegularFileAtItsLimit() override { fs::remove_all(dir); }
  fs::path dir = testing::UniqueTempDir("rulo-checked-files");
};

TEST_P(ReadRegularFileAtItsLimit, TakesUpToTheLimitAndRefusesOneBytePast) {
  const std::size_t limit = GetParam();
  for (const std::size_t size : {limit - 1, limit, limit + 1}) {
    if (size == static_cast<std::size_t>(-1)) continue;
    SCOPED_TRACE(std::to_string(size) + " bytes");
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
    const fs::path file = dir / ("file_" + std::to_string(size));
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
    const FileRead read = ReadRegularFile(file.string(), limit);
    if (size <= limit) {
      EXPECT_EQ(read.status, FileRead::Status::Ok) << read.reason;
      EXPECT_TRUE(read.bytes == bytes);
    } else {
      EXPECT_EQ(read.status, FileRead::Status::TooLarge);
      EXPECT_TRUE(read.bytes.empty());
    }
  }
}

// Limits of nothing, a few bytes, and at and around the 64 KiB pieces.
INSTANTIATE_TEST_SUITE_P(Limits, ReadRegularFileAtItsLimit,
                         ::testing::Values(0, 1, 100, 65535, 65536, 65537, 3 * 65536 + 17));

}  // namespace
}  // namespace rulo

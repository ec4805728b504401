#pragma once
// Folders and programs of the checkout and the build that tests need. A test
// program that uses them gets them from one small source generated for it
// (orvane_test_paths in tests/support/CMakeLists.txt), never from compiler
// definitions on its test sources: those sources then hold no path of the
// checkout, compile to the same objects in every clone, and the compiler
// cache serves them to the next clone.

#include <QString>

namespace orvane::testing::paths {

extern const char* const samplesDir;       // samples/
extern const char* const exportChecksDir;  // tests/export/checks
extern const char* const exportPinnedDir;  // tests/export/pinned
extern const char* const workbookTestsDir; // tests/workbook
extern const char* const orvaneBatch;      // the orvane-batch program; empty where the build has none

// A file or folder in one of the folders above.
inline QString in(const char* folder, const QString& name) { return QString::fromUtf8(folder) + u'/' + name; }

} // namespace orvane::testing::paths

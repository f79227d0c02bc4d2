// A bookmark and a resume position are on disk the moment their operations
// return: a process killed with SIGKILL right after loses neither.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "db_test_support.h"

namespace harkwell::testing {
namespace {

TEST(Durability, WritesSurviveAKilledProcess) {
  TempFolder folder;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    // Only async-signal-safe exits from here on: no gtest, no destructors.
    const bool ok = OpenDatabase(folder.Path()) && AddBookmark("/books/long.m4b", 4321.5) >= 0;
    SavePosition("/books/long.m4b", 1234.25);
    const char report = ok ? 'y' : 'n';
    if (::write(ready[1], &report, 1) != 1) ::_exit(2);
    for (;;) ::pause();  // never closes the database
  }
  ::close(ready[1]);
  char report = 0;
  const bool reported = ::read(ready[0], &report, 1) == 1;
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(reported);
  ASSERT_EQ(report, 'y');
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  ASSERT_TRUE(OpenDatabase(folder.Path()));
  const auto bookmarks = ListBookmarks();
  ASSERT_EQ(bookmarks.size(), 1u);
  EXPECT_EQ(bookmarks[0].path, "/books/long.m4b");
  EXPECT_DOUBLE_EQ(bookmarks[0].position, 4321.5);
  EXPECT_DOUBLE_EQ(LoadPosition("/books/long.m4b"), 1234.25);
  CloseDatabase();
}

}  // namespace
}  // namespace harkwell::testing

/*
 * The thread makes each new link under a neighbouring name and renames it over the real one, so
 * the link's name does not vanish between flips. Destruction sets the flag, then waits for the
 * thread.
 */
#include "support/link_swapper.h"

namespace testing_support {

namespace fs = std::filesystem;

LinkSwapper::LinkSwapper(fs::path link, fs::path inside, fs::path outside)
    : thread_([this, link = std::move(link), inside = std::move(inside), outside = std::move(outside)] {
          const fs::path fresh = link.string() + ".new";
          for (bool in = true; !stop_; in = !in) {
              std::error_code ignored;
              fs::remove(fresh, ignored);
              fs::create_symlink(in ? inside : outside, fresh, ignored);
              fs::rename(fresh, link, ignored);
          }
      })
{}

LinkSwapper::~LinkSwapper()
{
    stop_ = true;
    thread_.join();
}

} // namespace testing_support

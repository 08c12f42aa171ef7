// Internal to freefmt, for in-process test drivers (the fuzz targets): lets a
// driver regain control where a run would end, so that a failure report is an
// outcome it can check rather than the end of the process.
#pragma once

namespace freefmt::detail {

// Called with the exit status once every open file is closed, in place of
// ending the process. It must not return: a driver throws to unwind back to
// its own frame. Without a hook (the programs) the process ends as usual.
using ExitHook = void (*)(int status);
void set_exit_hook(ExitHook hook);

}  // namespace freefmt::detail

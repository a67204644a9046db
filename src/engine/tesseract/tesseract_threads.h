// Keeping Tesseract's own threads off.
//
// Debian's libtesseract parallelizes parts of its recognizer with OpenMP;
// on small machines its threads contend and a page takes several times
// longer. The engine runs its recognizers on threads of its own instead,
// and Tesseract's parallel regions on the thread that enters them.
//
// Two things see to that. This file defines the OpenMP runtime entry
// points that Tesseract's regions are compiled to call (GOMP_parallel and
// the parallel-sections ones), as the helper's own: they run the region's
// body once on the calling thread. The runtime's own versions, even for a
// region that runs on one thread, set up a team and end it at a barrier
// with a system call, which for a page of text is about a hundred
// thousand system calls and a tenth of the page's time. Any executable
// linked with this file and libtesseract resolves Tesseract's calls to
// these definitions.
//
// Should the runtime's versions be called all the same (a build that does
// not export these), keep_tesseract_on_this_thread still keeps the regions
// on the calling thread: zero active levels runs every parallel region
// there (limiting the thread count does not have this effect). OpenMP
// keeps that setting for each thread, so every thread that runs a
// recognizer calls it itself.
#pragma once

namespace pellora::apple {

// Runs Tesseract's parallel regions on the calling thread from now on,
// also through the OpenMP runtime's own entry points.
void keep_tesseract_on_this_thread() noexcept;

}  // namespace pellora::apple

// Keeping Tesseract's own threads off.
//
// Debian's libtesseract parallelizes parts of its recognizer with OpenMP;
// on small machines its threads contend and a page takes several times
// longer. Zero active levels runs every parallel region on the calling
// thread (limiting the thread count does not have this effect). OpenMP
// keeps the setting for each thread, so every thread that runs a
// recognizer turns the regions off itself: a thread that did not ran its
// lines no faster than one thread reading them all.
#pragma once

namespace pellora::apple {

// Runs Tesseract's parallel regions on the calling thread from now on.
void keep_tesseract_on_this_thread() noexcept;

}  // namespace pellora::apple

// The inference runtime's C++ API, for the files of this folder only.
//
// The runtime library is opened at run time, so the API is set up by hand
// (load_runtime) rather than by a call into a linked library. Every file
// that includes the runtime's headers must agree on that, so they include
// them through this header and nowhere else; the build also defines
// ORT_API_MANUAL_INIT for every file of the helper.
#pragma once

#ifndef ORT_API_MANUAL_INIT
#define ORT_API_MANUAL_INIT
#endif
#include <onnxruntime_cxx_api.h>
#include <onnxruntime_session_options_config_keys.h>

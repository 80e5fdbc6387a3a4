#pragma once

// What every effect stage shares, one header each: the settings record (FxSettings.h), the stage
// contract with the chunk size, silence floors and rate helpers (StageContract.h), the exact-step
// helpers (ExactSteps.h), the denormal guard (DenormalGuard.h), the biquad (Biquad.h), the glide
// of jumped settings (Glide.h) and the held samples of sub-rate cores (HeldSamples.h). A file may
// include just what it uses; this header gathers them all.

#include "Biquad.h"
#include "DenormalGuard.h"
#include "ExactSteps.h"
#include "FxSettings.h"
#include "Glide.h"
#include "HeldSamples.h"
#include "StageContract.h"

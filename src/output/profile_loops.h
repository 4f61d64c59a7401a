#pragma once

// The loops of the Type B writer are compiled in two variants: for any x86-64
// processor, and for those of level x86-64-v3 (AVX2, BMI2, FMA), where
// the scan of a column runs on twice as many values at a time and the
// writer runs a sixth to a quarter faster (a conversion 4 to 10%). The
// writer takes the second where the processor has it. Both give the same
// bytes; tests run each.
namespace profile_loops {

enum class Variant { portable, x86_64_v3 };

bool supported(Variant variant);  // whether this processor runs it (and this build has it)
Variant best();                   // the one the writer takes unless told otherwise

// The loops the writer takes from now on; a variant that is not
// supported here must not be given.
void use(Variant variant);

}  // namespace profile_loops

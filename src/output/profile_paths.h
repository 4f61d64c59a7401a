#pragma once

// The loops of the Type B writer are compiled twice: for any x86-64
// processor, and for those of level x86-64-v3 (AVX2, BMI2, FMA), where
// the scan of a column runs on twice as many values at a time and the
// writer runs a sixth to a quarter faster (a conversion 4 to 10%). The
// writer takes the second where the processor has it. Both give the same
// bytes; tests run each.
namespace profile_paths {

enum class Path { portable, x86_64_v3 };

bool supported(Path path);  // whether this processor runs it (and this build has it)
Path best();                // the one the writer takes unless told otherwise

// The path the writer takes from now on; a path that is not supported
// here must not be given.
void use(Path path);

}  // namespace profile_paths

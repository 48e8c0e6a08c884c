// Which way traitement converts, smooths and thresholds, chosen here alone:
// the row pass of our own (smooth_rows.h), written for AVX2 and run only
// where the processor has it, or the library's calls band by band. Both give
// the same pixels.
#pragma once

// The processor has AVX2, so the row pass can run. Asked once.
bool row_pass_available();
// Whether traitement takes the row pass now.
bool row_pass_in_use();
// On: traitement takes the library's calls even where the row pass could
// run, as the tests do to check that path. Off (the default): the row pass
// wherever it is available.
void force_library_path(bool on);

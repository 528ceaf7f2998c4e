// spfile.h: the two forms of a species data file, for every reader and writer.
//
// Formatted (.DAT): 13 text lines of 80 columns per species, CR LF line ends (LF-only
// files are read too), a Ctrl-Z ends the file.  Unformatted (.FRD): the signature
// byte 0x4B, then one 536-byte little-endian record per species cut into blocks of
// at most 128 data bytes with a length byte at both ends, then the end byte 0x82.
// The form of an open channel is the form it was opened with (FUNFORM).
#pragma once
#include "common/channel.h"
#include "species/record.h"

namespace species {

// Read the next record from UNIT.  KEEPREF: keep the reference (the manager's reader);
// otherwise it is skipped (the solver's reader).  Returns common::RDOK, RDEOF (the
// normal end of a file) or RDERR (data that cannot be read; R is then unspecified).
int SPREAD(common::Channels& io, int UNIT, SPREC& R, bool KEEPREF);

// Write R on UNIT in the channel's form.  Returns 0, or 1 when the write failed.
int SPWRITE(common::Channels& io, int UNIT, const SPREC& R);

}  // namespace species

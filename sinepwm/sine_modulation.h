// Sinusoidal pulse-width modulation for a full bridge of two half-bridges,
// a and b, or for three half-bridges a, b and c: the generator's driver and
// its routines. Every argument is passed
// by reference; a routine changes only the arguments it names as outputs.
#pragma once

#include <array>
#include <cstdint>

#include "freefmt/write.h"
#include "sinepwm/modes.h"

namespace sinepwm {

// A table of 100 reals indexed from 1; entry 0 is never used.
using PointTable = std::array<double, 101>;

// Run-wide values: the driver sets them once before the first carrier
// period; seq_single_hb reads them on every call.
extern double deadt_n;    // dead time as a fraction of the carrier period
extern double t_rf_n;     // edge time as a fraction of the carrier period
extern double t_dp_n;     // dead-time pulse top time as a fraction of the period (idp = 1)
extern std::int32_t idp;  // 1: the dead-time pulse files are written
// The half-bridges with waveforms of their own: 1 for the bipolar full
// bridge (b is driven with a's waveforms crossed over), 2 for the unipolar
// one, 3 for three legs. It decides which waveform files are opened.
extern std::int32_t nlegs;
extern std::int32_t ithird;  // 1: every reference carries a sixth of its third harmonic

// The whole run in the given modes: banner, Enter, parameter file, carrier
// periods, waveform files. Returns when every file is written and closed.
void run(const Modes& modes);

// Newton's method for the time in [t1, t2] at which the straight line through
// (t1, y1) and (t2, y2) meets v0 + vamp * sin(2 pi freq_ac t + phi0_deg pi/180)
// (with ithird = 1: v0 + vamp * (sin(phi) + sin(3 phi) / 6)).
// Outputs: xp, the intercept time, and fp, the reference at the last point
// measured. A line that does not cross the reference ends the run.
void sine_int(const double& t1, const double& t2, const double& y1, const double& y2, double& xp, double& fp,
              const double& v0, const double& vamp, const double& freq_ac, const double& phi0_deg);

// Turns the pulse width `wid` (a fraction of the carrier period) into six
// corner points of each gate waveform of a half-bridge, in normalised times
// and levels; the eight dead-time pulse tables only when idp = 1.
void seq_single_hb(const double& wid, PointTable& tl, PointTable& tx, PointTable& ya, PointTable& za, PointTable& tdl1,
                   PointTable& tdl2, PointTable& tdh1, PointTable& tdh2, PointTable& ydh1, PointTable& ydh2,
                   PointTable& ydl1, PointTable& ydl2);

// Appends one carrier period of one waveform to the open file `file`: six
// records in the first period (icut = 1), points two to six in every other.
void dp_eachswitch(const freefmt::RecordFile& file, const std::int32_t& icut, const double& t00, const double& per_sw,
                   const double& vmax, const PointTable& ta, const PointTable& ya);

// Open and close the main waveform files (501 to 504, and 505 and 506 with
// three legs) and the dead-time pulse files (701 to 708, and 709 to 712 with
// three legs).
void open_lo_hi();
void close_lo_hi();
void open_lo_hi_dp();
void close_lo_hi_dp();

}  // namespace sinepwm

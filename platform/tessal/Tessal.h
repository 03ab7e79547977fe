#pragma once
#include <vector>

// The signal-analysis library of the mechanical analysis: a frequency-response
// estimate of the drive's speed response to its own known excitation, and the
// smoothing of the result. No Qt; the FFT is KissFFT. The method, the
// excitation the drive is assumed to run and the units are described in
// docs/frequency-response.md.
//
// The four functions the analysis calls keep the names and argument lists
// the drive tools have always imported; the settings they take are process-wide
// and meant to be set from one thread (the analysis window's).
namespace tessal {

// Most points getBodeGraph delivers, and the size of the callers' arrays.
constexpr int kMaxPoints = 4096;
// The drive captures the motor speed as signed 16-bit numbers of 0.1 rpm.
constexpr double kSampleUnitRpm = 0.1;
// Smoothing windows smooth() accepts, in points.
constexpr double kMinSmoothWindow = 1.0;
constexpr double kMaxSmoothWindow = 25.0;

// Results of getBodeGraph and smooth.
enum Result : int {
    kOk = 0,
    kBadArgument = 1,     // a null array, too few samples, a rate or window out of range
    kNoAmplitude = 2,     // getBodeGraph before a positive speed amplitude was set
    kNotFinite = 3,       // a sample or input value is NaN or infinite
};

// The peak of the drive's speed excitation around its offset, rpm. The
// estimate divides the response by the excitation scaled to this peak.
void setSpeedAmplitude(double amplitudeRpm);
double speedAmplitude();

// How many excitation periods the samples of getBodeGraph hold: 1 (the
// default, what the analysis sets) takes them as one period; w > 1 averages
// w periods of count / w samples before the transform, which lowers the noise
// by sqrt(w). Values below 1 count as 1.
void setSampleWindow(int window);
int sampleWindow();

// Frequency response of `count` captured speed samples (0.1 rpm each) taken
// at sampleRate Hz, against the excitation whose period is count / w samples
// (w the sample window; the period even and 8 or more). Fills points = period
// / 2 - 1 entries (at most kMaxPoints) of frequency (Hz, ascending:
// k * sampleRate / period for k = 1 .. period / 2 - 1), gain (dB, response over
// excitation) and phase (degrees, -180 exclusive to 180 inclusive). Returns
// kOk, or another Result with points = 0 and the arrays untouched.
int getBodeGraph(const double* samples, int count, double sampleRate, double* frequency, double* gain,
                 double* phase, int& points);

// Moving average over `window` points (1 to 25; the whole part counts: a
// window of w takes w / 2 points either side, fewer near the ends so that the
// average stays centred). Gain (dB) is averaged as it stands, phase (degrees)
// as directions, so values either side of +-180 average to +-180 and not to 0.
// Returns kOk with count values in each output, or another Result with the
// outputs untouched. frequency is checked for null but not used: the points
// are taken as equally spaced, as getBodeGraph delivers them.
int smooth(const double* frequency, const double* gain, const double* phase, int count, double window,
           double* smoothedGain, double* smoothedPhase);

// The excitation period in samples for a capture sample rate (Hz): 4096 at
// 16000, 12000 and 10000 Hz, 2048 at 8000 and 6000 Hz, 1024 at 5000 and
// 4000 Hz; 0 for any other rate, which the drive does not offer.
int excitationPeriod(int sampleRateHz);

// One period of the drive's excitation: `period` samples (even, 8 or more;
// else empty) of a multisine whose components at every bin 1 .. period/2 - 1
// have equal amplitude and Schroeder phases, scaled to a peak of exactly 1.
// The drive commands offset + amplitude * excitation[n mod period] rpm.
std::vector<double> excitation(int period);

}  // namespace tessal

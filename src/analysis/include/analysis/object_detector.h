#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace spotra {

// Which values of the picture the objects are seen in.
enum class PictureChannel { Brightness, Red, Green, Blue };

// Whether the objects are brighter or darker than what lies around them.
enum class ObjectPolarity { BrightOnDark, DarkOnBright };

struct DetectionSettings {
    static constexpr int MinDiameter = 3;
    static constexpr int MinSensitivity = 1;
    static constexpr int MaxSensitivity = 100;
    static constexpr int DefaultSensitivity = 50;

    int diameter = 10; // picture pixels across a typical object
    ObjectPolarity objects = ObjectPolarity::BrightOnDark;
    PictureChannel channel = PictureChannel::Brightness;
    int sensitivity = DefaultSensitivity; // 1..100, higher proposes fainter objects
};

// Working memory kept from one detection to the next, for a caller that detects again and again
// (a preview following every change of the settings): the filters' rasters, tens of MiB, stay
// allocated instead of being allocated and handed out zeroed by the system afresh each time.
// Detections running at once may share one; each takes rasters no other holds. It keeps the
// rasters of at most four workers (all one detection uses) and frees them when it goes.
class DetectionBuffers {
public:
    DetectionBuffers();
    ~DetectionBuffers();
    DetectionBuffers(const DetectionBuffers &) = delete;
    DetectionBuffers &operator=(const DetectionBuffers &) = delete;

    // Bytes of the rasters it holds now (none while detections have them all).
    size_t heldBytes() const;

    struct Pool; // the detector's own
    Pool &pool() const { return *m_pool; }

private:
    std::unique_ptr<Pool> m_pool;
};

// How a caller follows and stops a detection. All may be left empty. progress(done, total) is
// called from the detection's worker threads, at most once per piece of work; a set cancel flag
// makes the detection end early, returning what it has (callers then drop the result); buffers,
// when given, lend the detection its working memory and keep it for the next.
struct DetectionControl {
    std::function<void(int done, int total)> progress;
    const std::atomic<bool> *cancel = nullptr;
    DetectionBuffers *buffers = nullptr;

    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
};

// The largest object diameter a picture of this size can be searched for: half its shorter side.
int maxObjectDiameter(QSize picture);

// Fails with the diameter message when the diameter lies outside 3..maxObjectDiameter(picture).
void checkObjectDiameter(int diameter, QSize picture);

// Bright objects on a dark ground or dark ones on a bright ground, guessed from the channel: the
// ground is what most of the picture shows, so objects are bright when the median lies in the
// darker half of the picture's range.
ObjectPolarity guessObjectPolarity(const QImage &picture, PictureChannel channel = PictureChannel::Brightness);

// The centres of the blob-like objects of about settings.diameter across (half to twice that)
// within area of the picture (the whole picture when area is null), in picture coordinates,
// strongest first. Touching objects are told apart; a slowly changing ground and noise are
// ignored. The diameter must pass checkObjectDiameter for the picture (AppError otherwise); the
// other settings are clamped to their ranges. Runs on every core, a tile at a time, and holds no
// copy of the picture beyond one grey byte a pixel of the area.
std::vector<QPoint> detectObjects(const QImage &picture, const DetectionSettings &settings, QRect area = {},
                                  const DetectionControl &control = {});

// The vector unit the detector's filters run on: chosen at start as the widest the processor has
// (AVX-512, AVX2, or SSE2, the x86-64 baseline; plain code on other processors). Every path finds
// the same objects; only the time differs.
enum class DetectorCodePath { Avx512, Avx2, Sse2, Plain };

DetectorCodePath detectorCodePath();
// "avx512", "avx2", "sse2" or "plain".
QString detectorCodePathName(DetectorCodePath path);
// The path of that name, if any.
std::optional<DetectorCodePath> detectorCodePathNamed(const QString &name);
// Runs the filters on path from now on (for measuring and comparing the paths); false, and
// nothing changes, when this build or this processor lacks it.
bool useDetectorCodePath(DetectorCodePath path);

} // namespace spotra

/*
 * Draws synthetic pictures with known object centres and scores a detector's proposals against
 * them. One random generator, started from the kind and the seed, feeds placement, shapes, light,
 * grain and noise, so adding or moving a draw changes what follows it. Ground, objects and light
 * are composed on a float canvas, noise comes last, and only then are values rounded to 8 or 16
 * bits. The centres handed out are those used for drawing, not measured from pixels.
 */
#include "detection_set.h"

#include "codecs/jpeg_codec.h"
#include "encoded_pictures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

namespace spotra {

namespace {

constexpr int Width = 480;
constexpr int Height = 360;

// A picture of floats, drawn into and turned into 8 or 16 bits at the end.
struct Canvas {
    int width = Width;
    int height = Height;
    // Sized from the constants, not from the two fields above, so width and height have to stay
    // equal to them.
    std::vector<float> v = std::vector<float>(size_t(Width) * Height, 0.0f);

    float &at(int x, int y) { return v[size_t(y) * width + x]; }
};

// Gaussian blur of the canvas (edges replicated).
void blur(Canvas &c, double sigma)
{
    // Three sigmas hold nearly all of the bell's weight; sigma 2 gives r = 6 and 13 weights.
    const int r = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> k(2 * r + 1);
    double sum = 0;
    for (int i = -r; i <= r; ++i)
        sum += k[i + r] = float(std::exp(-0.5 * i * i / (sigma * sigma)));
    for (float &w : k)
        w = float(w / sum);
    std::vector<float> tmp(c.v.size());
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            float a = 0;
            for (int i = -r; i <= r; ++i)
                a += k[i + r] * c.v[size_t(y) * c.width + std::clamp(x + i, 0, c.width - 1)];
            tmp[size_t(y) * c.width + x] = a;
        }
    // The column pass reads the finished row pass from tmp; reading c.v here would mix in pixels
    // already written.
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            float a = 0;
            for (int i = -r; i <= r; ++i)
                a += k[i + r] * tmp[size_t(std::clamp(y + i, 0, c.height - 1)) * c.width + x];
            c.v[size_t(y) * c.width + x] = a;
        }
}

// Band-passed noise of standard deviation `spread` whose grains are about 2.8 sigma across.
Canvas texture(std::mt19937 &rng, double sigma, double spread)
{
    Canvas t;
    std::normal_distribution<float> n(0, 1);
    for (float &x : t.v)
        x = n(rng);
    blur(t, sigma);
    double s2 = 0;
    for (float x : t.v)
        s2 += double(x) * x;
    // Blurring shrinks the noise's spread by an amount that depends on sigma, so the result is
    // measured and scaled to the spread asked for. The mean is taken as 0.
    const float scale = float(spread / std::sqrt(s2 / double(t.v.size())));
    for (float &x : t.v)
        x *= scale;
    return t;
}

struct Object {
    QPointF centre;
    double radius;    // mean radius
    double stretch;   // long over short axis, 1..1.3
    double angle;
    double contrast;  // added at the middle (negative: darker)
};

// The share of the pixel (x, y) an object covers, with a soft rim about a pixel wide, and a middle
// a little brighter than its rim, as stained nuclei and colonies show.
double coverage(const Object &o, int x, int y)
{
    const double dx = x - o.centre.x(), dy = y - o.centre.y();
    const double ca = std::cos(o.angle), sa = std::sin(o.angle);
    // The half axes multiply to the radius squared, so stretching keeps the area: radius 8 and
    // stretch 1.21 give 8.8 and 7.27.
    const double a = o.radius * std::sqrt(o.stretch), b = o.radius / std::sqrt(o.stretch);
    const double u = (dx * ca + dy * sa) / a, w = (-dx * sa + dy * ca) / b;
    const double rho = std::sqrt(u * u + w * w);
    // rho is 1 on the outline, where the rim factor is 0.5 and the result 0.5 * 0.85 = 0.425; the
    // middle gets 1.
    const double rim = std::clamp((1.0 - rho) * o.radius / 1.2 + 0.5, 0.0, 1.0);
    return rim * (0.85 + 0.15 * std::max(0.0, 1.0 - rho * rho));
}

// Adds to what is there, so overlapping rims sum up. The optional light scales the contrast pixel
// by pixel and must match the canvas in size.
void drawObject(Canvas &c, const Object &o, const Canvas *light = nullptr)
{
    // Must hold the long half axis and the soft rim: at radius 22 and stretch 1.5 the axis is 26.9
    // and the reach 29.
    const int reach = int(std::ceil(o.radius * 1.2 + 2));
    for (int y = std::max(0, int(o.centre.y()) - reach); y <= std::min(c.height - 1, int(o.centre.y()) + reach); ++y)
        for (int x = std::max(0, int(o.centre.x()) - reach); x <= std::min(c.width - 1, int(o.centre.x()) + reach); ++x) {
            const double cover = coverage(o, x, y);
            if (cover > 0)
                c.at(x, y) += float(cover * o.contrast * (light ? light->v[size_t(y) * c.width + x] : 1.0f));
        }
}

// Places objects at random, none overlapping another (gap as a share of their radii: below 1
// they may touch), centres at least half a radius inside the picture, so an object cut by the
// edge still shows most of itself.
std::vector<Object> scatter(std::mt19937 &rng, int count, double gap, const std::function<Object()> &make,
                            double inset = 0.5)
{
    std::vector<Object> placed;
    std::uniform_real_distribution<double> ux(0, Width), uy(0, Height);
    // At most 200 tries per object wanted, so a crowded picture ends with fewer than count instead
    // of looping on.
    for (int tries = 0; tries < count * 200 && int(placed.size()) < count; ++tries) {
        Object o = make();
        const double in = inset * o.radius;
        o.centre = {ux(rng), uy(rng)};
        if (o.centre.x() < in || o.centre.y() < in || o.centre.x() > Width - 1 - in || o.centre.y() > Height - 1 - in)
            continue;
        // The long half axes stand for both objects whatever their angles, which errs towards more
        // room: at gap 1.15 two round objects of radius 8 stay 18.4 apart.
        const bool clear = std::none_of(placed.begin(), placed.end(), [&](const Object &p) {
            return std::hypot(p.centre.x() - o.centre.x(), p.centre.y() - o.centre.y()) <
                   gap * (p.radius * std::sqrt(p.stretch) + o.radius * std::sqrt(o.stretch));
        });
        if (clear)
            placed.push_back(o);
    }
    return placed;
}

void addNoise(Canvas &c, std::mt19937 &rng, double sigma)
{
    std::normal_distribution<float> n(0, float(sigma));
    for (float &x : c.v)
        x += n(rng);
}

// Rounds first and clamps after, so noise below 0 or above 255 saturates instead of wrapping round
// in the cast.
QImage toImage8(const Canvas &c)
{
    QImage img(c.width, c.height, QImage::Format_Grayscale8);
    for (int y = 0; y < c.height; ++y) {
        uchar *row = img.scanLine(y);
        for (int x = 0; x < c.width; ++x)
            row[x] = uchar(std::clamp(int(std::lround(c.v[size_t(y) * c.width + x])), 0, 255));
    }
    return img;
}

QImage toImage16(const Canvas &c)
{
    QImage img(c.width, c.height, QImage::Format_Grayscale16);
    for (int y = 0; y < c.height; ++y) {
        auto *row = reinterpret_cast<quint16 *>(img.scanLine(y));
        for (int x = 0; x < c.width; ++x)
            row[x] = quint16(std::clamp(int(std::lround(c.v[size_t(y) * c.width + x])), 0, 65535));
    }
    return img;
}

// Light falling off towards every edge (to `rim` of the middle's at the corners) and across
// the picture from one side, the side and the middle drawn from the seed.
Canvas unevenLight(std::mt19937 &rng, double rim)
{
    std::uniform_real_distribution<double> u(0, 1);
    const double cx = Width * (0.3 + 0.4 * u(rng)), cy = Height * (0.3 + 0.4 * u(rng));
    const double angle = 2 * M_PI * u(rng), tilt = 0.3 * u(rng);
    Canvas l;
    const double far = std::hypot(Width, Height) / 2;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const double r = std::hypot(x - cx, y - cy) / far;
            const double side = ((x - Width / 2.0) * std::cos(angle) + (y - Height / 2.0) * std::sin(angle)) / far;
            // far is 300 here. With the middle at (144, 108) the opposite corner has r of about
            // 1.4, and a rim of 0.25 would make the light negative; the floor of 0.05 keeps it
            // positive.
            l.at(x, y) = float(std::max(0.05, (1.0 - (1.0 - rim) * r * r) * (1.0 + tilt * side)));
        }
    return l;
}

} // namespace

QString detectionSetKindName(DetectionSetKind kind)
{
    switch (kind) {
    case DetectionSetKind::Shaded: return QStringLiteral("shaded");
    case DetectionSetKind::DarkShaded: return QStringLiteral("dark shaded");
    case DetectionSetKind::Sizes: return QStringLiteral("sizes 0.5-2 d");
    case DetectionSetKind::Touching: return QStringLiteral("touching");
    case DetectionSetKind::EdgeBands: return QStringLiteral("edge bands");
    case DetectionSetKind::NoiseJpeg: return QStringLiteral("noise + JPEG");
    case DetectionSetKind::Deep: return QStringLiteral("16 bits");
    case DetectionSetKind::FineTexture: return QStringLiteral("fine texture");
    case DetectionSetKind::CoarseTexture: return QStringLiteral("coarse texture");
    }
    return {};
}

bool isTexturedKind(DetectionSetKind kind)
{
    return kind == DetectionSetKind::FineTexture || kind == DetectionSetKind::CoarseTexture;
}

DetectionSetPicture makeDetectionSetPicture(DetectionSetKind kind, unsigned seed)
{
    // Each kind gets its own start value for the same seed; unsigned arithmetic wraps on large
    // seeds, which is well defined.
    std::mt19937 rng(seed * 7919u + unsigned(kind) * 104729u + 17u);
    std::uniform_real_distribution<double> u(0, 1);
    DetectionSetPicture out;
    const int diameters[] = {8, 12, 16, 22};
    // Four seeds in a row cover all the diameters: seed 5 gives 12.
    out.diameter = diameters[seed % 4];
    const double r = out.diameter / 2.0;
    // An object about the diameter across, a little oval, of a contrast in [low, high].
    const auto usual = [&](double low, double high, double sizeLow = 0.85, double sizeHigh = 1.15) {
        // The maker runs after usual has returned, so the bounds are copied; r, u and rng belong
        // to the enclosing function and are shared by reference. The centre is left to the caller.
        return [&, low, high, sizeLow, sizeHigh] {
            Object o;
            o.radius = r * (sizeLow + (sizeHigh - sizeLow) * u(rng));
            o.stretch = 1.0 + 0.3 * u(rng);
            o.angle = M_PI * u(rng);
            o.contrast = low + (high - low) * u(rng);
            return o;
        };
    };
    // About `share` of the picture covered by objects of the diameter.
    const auto countFor = [&](double share) { return int(share * Width * Height / (M_PI * r * r)); };
    Canvas c;
    std::vector<Object> objects;
    bool deep = false, jpeg = false;
    switch (kind) {
    case DetectionSetKind::Shaded:
    case DetectionSetKind::DarkShaded: {
        const bool dark = kind == DetectionSetKind::DarkShaded;
        const Canvas light = unevenLight(rng, 0.25 + 0.2 * u(rng));
        // Contrasts here are shares of the ground, multiplied out when drawing: 0.8 to 1.6 of 70
        // is 56 to 112. countFor(0.15) asks for 128 objects at diameter 16.
        objects = scatter(rng, countFor(0.15), 1.15, dark ? usual(-0.65, -0.35) : usual(0.8, 1.6));
        const float ground = dark ? 210.0f : 70.0f;
        for (size_t i = 0; i < c.v.size(); ++i)
            c.v[i] = ground;
        for (const Object &o : objects)
            drawObject(c, Object{o.centre, o.radius, o.stretch, o.angle, o.contrast * ground}, nullptr);
        // Light multiplies ground and objects together, so their ratio holds while their
        // difference shrinks in dark parts; the noise added next does not shrink with it.
        for (size_t i = 0; i < c.v.size(); ++i)
            c.v[i] *= light.v[i];
        addNoise(c, rng, 3);
        break;
    }
    case DetectionSetKind::Sizes: {
        // More oval than the others, with a grainy inside (chromatin, a colony's texture) whose
        // grains on the large ones are the size of the small ones' halves.
        objects = scatter(rng, countFor(0.12), 1.3, [&] {
            Object o = usual(70, 140, 0.5, 2.0)();
            o.stretch = 1.0 + 0.5 * u(rng);
            return o;
        });
        Canvas grain = texture(rng, r / 4.0, 0.3);
        // A factor around 1 on each object's contrast, held at 0.2 or more so that no grain wipes
        // an object out or turns it dark.
        for (float &g : grain.v)
            g = std::max(0.2f, 1.0f + g);
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                c.at(x, y) = float(35 + 25.0 * x / Width);
        for (const Object &o : objects)
            drawObject(c, o, &grain);
        addNoise(c, rng, 3);
        break;
    }
    case DetectionSetKind::Touching: {
        // Clumps of two to four objects, each touching the one before.
        const auto make = usual(60, 140, 0.95, 1.05);
        std::uniform_int_distribution<int> members(2, 4);
        // countFor(0.05) counts clumps here, not objects. The wide gap leaves room for members:
        // seeds of radius 8 are at least 51.2 apart, while a member of that radius lies 15.68 from
        // the one it joins.
        const std::vector<Object> seeds = scatter(rng, countFor(0.05), 3.2, make, 1.5);
        for (const Object &s : seeds) {
            std::vector<Object> clump{s};
            clump[0].stretch = 1.0 + 0.1 * u(rng);
            const int n = members(rng);
            // A clump that finds no free place in 40 tries stays smaller than n, down to the seed
            // alone.
            for (int tries = 0; tries < 40 && int(clump.size()) < n; ++tries) {
                // Any member may be joined, so clumps can branch. The remainder keeps the index
                // valid should the draw round up to 1. The push_back below may move the storage,
                // so the reference must not be used after it.
                const Object &from = clump[size_t(u(rng) * double(clump.size())) % clump.size()];
                Object o = make();
                o.stretch = 1.0 + 0.1 * u(rng);
                const double a = 2 * M_PI * u(rng), dist = (from.radius + o.radius) * 0.98;
                o.centre = from.centre + QPointF(std::cos(a), std::sin(a)) * dist;
                // 0.95 is below the 0.98 used for placing, so the joined member passes its own
                // test: radii of 8 give a distance of 15.68 against a limit of 15.2.
                const bool clear = std::all_of(clump.begin(), clump.end(), [&](const Object &p) {
                    return std::hypot(p.centre.x() - o.centre.x(), p.centre.y() - o.centre.y()) >=
                           0.95 * (p.radius + o.radius);
                });
                if (clear && o.centre.x() > r && o.centre.y() > r && o.centre.x() < Width - r && o.centre.y() < Height - r)
                    clump.push_back(o);
            }
            objects.insert(objects.end(), clump.begin(), clump.end());
        }
        for (size_t i = 0; i < c.v.size(); ++i)
            c.v[i] = 30;
        for (const Object &o : objects)
            drawObject(c, o);
        addNoise(c, rng, 3);
        break;
    }
    case DetectionSetKind::EdgeBands: {
        // A flat ground, a vignette darkening the corners, a bright border along one edge (a
        // slide's) and a dark band along another; the objects keep off the bands.
        const int bright = int(u(rng) * 4), darkSide = (bright + 1 + int(u(rng) * 3)) % 4;
        // The dark side lies one to three steps on from the bright one, so the two are different
        // edges: bright 3 and two extra steps give (3 + 1 + 2) % 4 = 2.
        const double brightWidth = out.diameter * (0.4 + 1.2 * u(rng)), darkWidth = out.diameter * (0.8 + 1.5 * u(rng));
        const auto distanceTo = [&](int side, int x, int y) {
            switch (side) {
            case 0: return double(x);
            case 1: return double(y);
            case 2: return double(Width - 1 - x);
            default: return double(Height - 1 - y);
            }
        };
        objects = scatter(rng, countFor(0.12), 1.2, usual(60, 120));
        // Removed after placing, since scatter is what sets the centres; the picture may therefore
        // hold fewer than countFor asked for. Twice the radius leaves about a radius of plain
        // ground between rim and band.
        objects.erase(std::remove_if(objects.begin(), objects.end(),
                                     [&](const Object &o) {
                                         const int x = int(o.centre.x()), y = int(o.centre.y());
                                         return distanceTo(bright, x, y) < brightWidth + 2 * o.radius ||
                                                distanceTo(darkSide, x, y) < darkWidth + 2 * o.radius;
                                     }),
                      objects.end());
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                const double dx = (x - Width / 2.0) / (Width / 2.0), dy = (y - Height / 2.0) / (Height / 2.0);
                // The halved sum of squares is 1 in the corners, where the ground falls to 0.3 of
                // 60 = 18; at the middle of an edge it is 0.5 and about 45 remains.
                const double vignette = 1.0 - 0.35 * std::pow(std::max(0.0, (dx * dx + dy * dy) / 2.0), 1.5) * 2.0;
                double g = 60 * vignette;
                g += 120 * std::clamp((brightWidth - distanceTo(bright, x, y)) / 1.5 + 0.5, 0.0, 1.0);
                g *= 1.0 - 0.8 * std::clamp((darkWidth - distanceTo(darkSide, x, y)) / (0.3 * out.diameter) + 0.5, 0.0, 1.0);
                c.at(x, y) = float(g);
            }
        for (const Object &o : objects)
            drawObject(c, o);
        addNoise(c, rng, 3);
        break;
    }
    case DetectionSetKind::NoiseJpeg: {
        const Canvas light = unevenLight(rng, 0.6);
        objects = scatter(rng, countFor(0.12), 1.15, usual(55, 100));
        for (size_t i = 0; i < c.v.size(); ++i)
            c.v[i] = 80 * light.v[i];
        for (const Object &o : objects)
            drawObject(c, o);
        addNoise(c, rng, 14);
        jpeg = true;
        break;
    }
    case DetectionSetKind::Deep: {
        objects = scatter(rng, countFor(0.15), 1.15, usual(5000, 11000));
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                c.at(x, y) = float(9000 + 7000.0 * (x + y) / (Width + Height));
        for (const Object &o : objects)
            drawObject(c, o);
        addNoise(c, rng, 350);
        deep = true;
        break;
    }
    case DetectionSetKind::FineTexture:
    case DetectionSetKind::CoarseTexture: {
        // Fine: bright objects on grain a third of their size; coarse: dark objects (as vesicles
        // in tissue) on grain of their own size.
        const bool coarse = kind == DetectionSetKind::CoarseTexture;
        const Canvas t = texture(rng, coarse ? r / std::sqrt(2.0) : r / 3.0, coarse ? 12.0 : 16.0);
        objects = scatter(rng, countFor(0.08), 1.3, coarse ? usual(-75, -55) : usual(55, 80));
        for (size_t i = 0; i < c.v.size(); ++i)
            c.v[i] = 130 + t.v[i];
        for (const Object &o : objects)
            drawObject(c, o);
        addNoise(c, rng, 3);
        break;
    }
    }
    for (const Object &o : objects) {
        out.centres.push_back(o.centre);
        out.radii.push_back(o.radius);
    }
    out.picture = deep ? toImage16(c) : toImage8(c);
    if (jpeg)
        out.picture = decodeJpeg(encodeJpeg(out.picture.convertToFormat(QImage::Format_RGB888)));
    return out;
}

// Adds counts, not ratios, so the precision of a sum weighs each picture by its proposals: 1 of 1
// and 1 of 9 matched give 2/10, not the mean 0.56.
DetectionScore &DetectionScore::operator+=(const DetectionScore &o)
{
    objects += o.objects;
    proposals += o.proposals;
    matched += o.matched;
    strayAtEdge += o.strayAtEdge;
    onObjects += o.onObjects;
    objectsProposed += o.objectsProposed;
    return *this;
}

// Counts two things apart: one-to-one matches within the radius, and proposals lying on objects,
// where several may share one. The truth's radii may be empty; otherwise each centre needs one.
DetectionScore scoreDetection(const std::vector<QPoint> &found, const DetectionSetPicture &truth, double radius)
{
    DetectionScore s;
    s.objects = int(truth.centres.size());
    s.proposals = int(found.size());
    struct Pair {
        double distance;
        int proposal, object;
    };
    std::vector<Pair> pairs;
    std::vector<int> proposalsOn(truth.centres.size(), 0);
    for (int i = 0; i < int(found.size()); ++i) {
        int nearest = -1;
        double nearestDistance = 0;
        for (int j = 0; j < int(truth.centres.size()); ++j) {
            const double d = std::hypot(found[i].x() - truth.centres[j].x(), found[i].y() - truth.centres[j].y());
            if (d <= radius)
                pairs.push_back({d, i, j});
            const double reach = std::max(radius, truth.radii.empty() ? 0.0 : truth.radii[size_t(j)]);
            // Only the nearest object in reach counts the proposal, so none is counted twice; on
            // equal distance the lower index stays.
            if (d <= reach && (nearest < 0 || d < nearestDistance)) {
                nearest = j;
                nearestDistance = d;
            }
        }
        if (nearest >= 0)
            ++proposalsOn[size_t(nearest)];
    }
    // std::sort does not keep the order of equals, so ties go by proposal and then object index,
    // and the matching does not depend on the library.
    std::sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) {
        return a.distance != b.distance ? a.distance < b.distance
                                        : (a.proposal != b.proposal ? a.proposal < b.proposal : a.object < b.object);
    });
    std::vector<bool> proposalTaken(found.size()), objectTaken(truth.centres.size());
    // A pair is skipped once either side is taken. With radius 4, A at 1 from X and 2 from Y, and
    // B at 3 from X alone, A takes X, and B and Y stay unmatched.
    for (const Pair &p : pairs) {
        if (proposalTaken[size_t(p.proposal)] || objectTaken[size_t(p.object)])
            continue;
        proposalTaken[size_t(p.proposal)] = objectTaken[size_t(p.object)] = true;
        ++s.matched;
    }
    const QSize size = truth.picture.size();
    const double band = truth.diameter / 2.0;
    for (size_t i = 0; i < found.size(); ++i) {
        const QPoint p = found[i];
        // Unmatched includes a surplus proposal on an object already taken. At width 480 and
        // diameter 16 the band is x < 8 or x > 471.
        if (!proposalTaken[i] && (p.x() < band || p.y() < band || p.x() > size.width() - 1 - band ||
                                  p.y() > size.height() - 1 - band))
            ++s.strayAtEdge;
    }
    for (int n : proposalsOn) {
        s.onObjects += n;
        s.objectsProposed += n > 0;
    }
    return s;
}

DetectionScore detectAndScore(const DetectionSetPicture &picture)
{
    DetectionSettings settings;
    settings.diameter = picture.diameter;
    settings.objects = guessObjectPolarity(picture.picture);
    return scoreDetection(detectObjects(picture.picture, settings), picture, picture.diameter / 2.0);
}

} // namespace spotra

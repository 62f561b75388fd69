// The icon set: every picture reaches the program and draws, and the small sizes stay apart.
#include "widgets/icons.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace {

constexpr int kSmall = 16;

// Converting to ARGB32 gives every image the same format with real alpha, so qAlpha is meaningful
// and two renders compare pixel by pixel.
QImage render(const QIcon& icon, int size = kSmall)
{
    return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Counts the pixels with any nonzero alpha: 0 for a blank 16×16 image, 256 for a fully painted
// one.
int paintedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}

// The API door for one file of the set, by its base name.
QIcon iconForFile(const QString& baseName)
{
    // Picks the call that serves a file from its base name. "kind-7" goes to recordKindIcon(7) and
    // "mark-3" goes to markIcon(3), reading the digits after the five-character prefix. Any other
    // name goes to commandIcon.
    if (baseName.startsWith(QLatin1String("kind-")))
        return widgets::recordKindIcon(baseName.mid(5).toInt());
    if (baseName.startsWith(QLatin1String("mark-")))
        return widgets::markIcon(baseName.mid(5).toInt());
    return widgets::commandIcon(baseName);
}

// The ASSERTs return from this helper only, so a null icon skips the render while the caller's
// loop goes on. The threshold is 16 * 16 / 4 = 64 painted pixels.
void expectDrawsAtSmallSize(const QIcon& icon, const QString& what)
{
    ASSERT_FALSE(icon.isNull()) << what.toStdString();
    const QImage image = render(icon);
    ASSERT_EQ(image.size(), QSize(kSmall, kSmall)) << what.toStdString();
    // A quarter of the square at least: catches blank or nearly blank pictures.
    EXPECT_GE(paintedPixels(image), kSmall * kSmall / 4) << what.toStdString();
}

// Each unordered pair is compared once because b starts after a, so n images give n(n-1)/2 checks;
// the message names the two indexes.
void expectPairwiseDifferent(const std::vector<QImage>& images, const char* family)
{
    for (size_t a = 0; a < images.size(); ++a)
        for (size_t b = a + 1; b < images.size(); ++b)
            EXPECT_NE(images[a], images[b]) << family << " " << a << " and " << b << " look the same";
}

}  // namespace

TEST(Icons, EveryShippedPictureIsInTheResourcesAndDraws)
{
    const QDir sources(QStringLiteral(QUORVALE_SOURCE_DIR "/resources/icons"));
    // The SVG files are listed from the source folder, not the resources, so a drawing that
    // reaches no API call fails through iconForFile.
    const QStringList files = sources.entryList({QStringLiteral("*.svg")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        // completeBaseName drops only the last suffix: "mark-3.svg" gives "mark-3".
        const QString baseName = QFileInfo(file).completeBaseName();
        // One drawing grid for the whole set keeps line widths alike.
        QSvgRenderer svg(sources.filePath(file));
        ASSERT_TRUE(svg.isValid()) << file.toStdString();
        // Every drawing must use the same 24×24 view box, drawn at 16 px here.
        EXPECT_EQ(svg.viewBox(), QRect(0, 0, 24, 24)) << file.toStdString();
        expectDrawsAtSmallSize(iconForFile(baseName), baseName);
    }
}

TEST(Icons, EveryCommandOfTheWindowsHasAPicture)
{
    const char* const names[] = {
        // main window
        "patient-card", "diary", "pictures", "history", "patient-add", "patient-delete", "save-backup",
        "exit", "search", "sql", "report", "graph", "report-folder", "files-folder", "statistics",
        "comorbidity", "calculator", "icd10", "prescription", "calendar", "recommendations",
        "pharmacology", "centres", "internet", "settings", "system-info", "help", "about", "first",
        "last", "sort-name", "sort-date",
        // diary window
        "add-record", "delete-record", "duplicate", "parameters", "sort-type", "send-to-conclusion",
        "paste-history", "add-treatment", "undo", "clear-text", "join-lines", "show-document",
        "buffer", "copy-to-buffer", "paste-from-buffer", "attach-document", "rename-document",
        "add-rename-document", "copy", "cut", "paste",
        // change history
        "versions", "restore",
        // document viewer
        "save-picture", "zoom-in", "zoom-out", "zoom-fit", "move-left", "move-right", "move-up", "move-down"};
    // Each name the windows use must give a picture that draws at 16 px.
    for (const char* name : names)
        expectDrawsAtSmallSize(widgets::commandIcon(QString::fromLatin1(name)), QString::fromLatin1(name));
}

TEST(Icons, EveryKindAndMarkHasAPictureAndNothingOutsideTheLists)
{
    // Every index below the list counts must give an icon that draws.
    for (int i = 0; i < widgets::kRecordKindIconCount; ++i)
        expectDrawsAtSmallSize(widgets::recordKindIcon(i), QStringLiteral("kind %1").arg(i));
    for (int code = 0; code < widgets::kMarkIconCount; ++code)
        expectDrawsAtSmallSize(widgets::markIcon(code), QStringLiteral("mark %1").arg(code));

    // Indexes outside the list give a null icon, never a clamped or fallback picture.
    for (int index : {-1, 28, 29, 1000})
        EXPECT_TRUE(widgets::recordKindIcon(index).isNull()) << index;
    // 10 is "no mark": the list column stays empty.
    for (int code : {-1, 10, 11})
        EXPECT_TRUE(widgets::markIcon(code).isNull()) << code;
    // Only bare command names are accepted. Empty, unknown, path-like, suffixed, differently cased
    // and resource-path strings all give null.
    for (const char* name : {"", "no-such-command", "../icons/about", "about.svg", "About", ":/icons/about"})
        EXPECT_TRUE(widgets::commandIcon(QString::fromLatin1(name)).isNull()) << name;
}

// Every kind and every mark is rendered at 16 px, and no two in a family may be pixel-identical.
TEST(Icons, KindsAndMarksAreTellableApartAtSmallSize)
{
    std::vector<QImage> kinds;
    for (int i = 0; i < widgets::kRecordKindIconCount; ++i)
        kinds.push_back(render(widgets::recordKindIcon(i)));
    expectPairwiseDifferent(kinds, "kinds");

    std::vector<QImage> marks;
    for (int code = 0; code < widgets::kMarkIconCount; ++code)
        marks.push_back(render(widgets::markIcon(code)));
    expectPairwiseDifferent(marks, "marks");
}

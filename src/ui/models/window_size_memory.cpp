/*
 * Stores the window's size as a small JSON text in the preferences and works out the size to open
 * at. While a window is followed, each change of width or height restarts the settle timer, and
 * saveNow() writes when it runs out or when the window closes first. On the way back the text is
 * parsed strictly, and anything unusable counts as no saved size, so startSize() falls back to the
 * fitted first size.
 */
#include "ui/models/window_size_memory.h"

#include "platform/failure.h"

#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>

namespace velkin {

namespace {

// Larger than any screen; a bigger number is a damaged file, not a window.
constexpr qint64 largestSide = 1 << 16;

// Accepts whole numbers from 1 to largestSide: 420 passes, while 0, 420.5, the string "420" and a
// missing entry give nothing.
std::optional<int> side(const QJsonObject& object, QLatin1StringView name) {
    const QJsonValue value = object.value(name);
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // In range before any conversion: a double beyond what an integer holds has no integer.
    if (!(number >= 1 && number <= largestSide) || number != std::floor(number)) {
        return std::nullopt;
    }
    return static_cast<int>(number);
}

// Text that isn't JSON gives a null document, which fails the object test. One bad side discards
// both.
std::optional<QSize> parseSize(const QString& text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject()) {
        return std::nullopt;
    }
    const auto width = side(document.object(), QLatin1StringView("width"));
    const auto height = side(document.object(), QLatin1StringView("height"));
    if (!width || !height) {
        return std::nullopt;
    }
    return QSize(*width, *height);
}

// QJsonObject keeps its keys sorted, so equal sizes give equal text, which saveNow() relies on
// when it compares.
QString sizeText(QSize size) {
    const QJsonObject object{{QStringLiteral("width"), size.width()},
                             {QStringLiteral("height"), size.height()}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Where the window itself fits on a screen's free area, its frame around it.
QSize roomFor(QSize available) {
    // Kept at 1 by 1 or more, since a very low screen would give a negative height: 40 less 48 is
    // -8.
    return (available - WindowSizeMemory::frameAllowance).expandedTo(QSize(1, 1));
}

std::optional<QString> storedText(const PreferencesStore& store) {
    try {
        return store.readText(WindowSizeMemory::key);
    } catch (const StoredKindError&) {
        return std::nullopt; // overwritten by the next save
    }
}

} // namespace

WindowSizeMemory::WindowSizeMemory(PreferencesStore& store, QObject* parent)
    : QObject(parent), store_(store) {
    settle_.setSingleShot(true);
    settle_.setInterval(settleMs);
    connect(&settle_, &QTimer::timeout, this, &WindowSizeMemory::saveNow);
}

std::optional<QSize> WindowSizeMemory::savedSize(QSize available) const {
    const std::optional<QString> text = storedText(store_);
    std::optional<QSize> size = text ? parseSize(*text) : std::nullopt;
    // Each side is capped by itself, so a saved size may lose its proportions here, unlike the
    // first size.
    if (size && available.isValid()) {
        size = size->boundedTo(roomFor(available));
    }
    return size;
}

QSize WindowSizeMemory::startSize(QSize available) const {
    return savedSize(available).value_or(fittedFirstSize(available));
}

QSize WindowSizeMemory::fittedFirstSize(QSize available) {
    if (!available.isValid()) {
        return firstSize;
    }
    // Scaling can also enlarge, hence the bound to firstSize. A free height of 700 leaves 652,
    // which scales the width to 318; smallestSize then lifts it to 360, giving 360 by 652.
    const QSize size = firstSize.scaled(roomFor(available), Qt::KeepAspectRatio);
    return size.boundedTo(firstSize).expandedTo(smallestSize);
}

void WindowSizeMemory::follow(QQuickWindow* window) {
    // Releases the former window, whose resizes would otherwise restart the timer; window_ is
    // already null if that window was destroyed.
    if (window_) {
        disconnect(window_, nullptr, this, nullptr);
        window_->removeEventFilter(this);
    }
    window_ = window;
    if (!window) {
        return;
    }
    connect(window, &QWindow::widthChanged, this, &WindowSizeMemory::sizeChanged);
    connect(window, &QWindow::heightChanged, this, &WindowSizeMemory::sizeChanged);
    window->installEventFilter(this);
}

bool WindowSizeMemory::eventFilter(QObject* watched, QEvent* event) {
    // An active timer means a size not yet saved. It is saved before the window handles the close,
    // while its visibility still says Windowed.
    if (watched == window_ && event->type() == QEvent::Close && settle_.isActive()) {
        settle_.stop();
        saveNow();
    }
    // The event is only watched, so the close goes on as usual.
    return false;
}

void WindowSizeMemory::sizeChanged() {
    // Starting a running timer begins its interval anew, so a long drag ends in one save, 500 ms
    // after its last step.
    settle_.start();
}

void WindowSizeMemory::saveNow() {
    if (!window_ || window_->visibility() != QWindow::Windowed) {
        return;
    }
    const QString text = sizeText(window_->size());
    // Spares a write when the stored text is the same. A missing value or one of another kind
    // never equals the text and so is written.
    if (storedText(store_) == text) {
        return;
    }
    startReported("saving the window's size", store_.writeText(key, text));
}

} // namespace velkin

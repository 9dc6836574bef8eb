#pragma once

#include <QColor>
#include <cstdint>

// The program's own design tokens, beside the Material roles of its scheme: the fixed colours
// the screens are drawn with (mostly black or white at some opacity over the board's
// pictures), the type scale and the spacing steps. Theme gives each to QML by its name.
namespace velkin::tokens {

// The colour the whole scheme is generated from (a dark brown).
inline constexpr std::uint32_t kSeedColour = 0xFF5D4037;

inline QColor argb(std::uint32_t value) {
    return QColor::fromRgba(value);
}
inline QColor black(float opacity) {
    return QColor::fromRgbF(0, 0, 0, opacity);
}
inline QColor white(float opacity) {
    return QColor::fromRgbF(1, 1, 1, opacity);
}

} // namespace velkin::tokens

// X(name, colour)
// clang-format off
#define VELKIN_COLOUR_TOKENS(X)                                                                    \
    /* The scheme's seed; also a strip's volume slider's active track. */                          \
    X(seed,                argb(kSeedColour))                                                      \
    /* Over the board's picture: its shading, top to bottom, the app bar and a strip's card. */    \
    X(boardShadeTop,       black(0.35f))                                                           \
    X(boardShadeBottom,    black(0.55f))                                                           \
    X(boardAppBar,         black(0.25f))                                                           \
    X(stripCard,           black(0.22f))                                                           \
    /* Text and glyphs over the board. */                                                          \
    X(onBoard,             argb(0xFFFFFFFF))                                                       \
    X(onBoardLabel,        white(0.9f))                                                            \
    X(onBoardCaption,      white(0.85f))                                                           \
    X(sliderInactiveTrack, argb(0x3DFFFFFF))                                                       \
    X(sliderThumb,         argb(0xFFEFEBE9))                                                       \
    X(sliderHalo,          argb(0x3DFFFFFF))                                                       \
    X(removeIcon,          argb(0x8AFFFFFF))                                                       \
    X(removeIconDisabled,  argb(0x3DFFFFFF))                                                       \
    /* Behind a modal sheet, and the sheet; the library's page and its app bar. */                 \
    X(sheetScrim,          black(0.32f))                                                           \
    X(sheetBackground,     argb(0xFF1E1A16))                                                       \
    X(libraryPage,         argb(0xFF12100E))                                                       \
    X(libraryAppBar,       black(0.4f))                                                            \
    /* Text, glyphs and lines on those dark backgrounds. */                                        \
    X(onDark,              argb(0xFFFFFFFF))                                                       \
    X(pickerCount,         white(0.45f))                                                           \
    X(pickerEmpty,         white(0.6f))                                                            \
    X(pickerFile,          white(0.35f))                                                           \
    X(libraryCount,        white(0.5f))                                                            \
    X(libraryFile,         white(0.4f))                                                            \
    X(listDivider,         argb(0x1FFFFFFF))                                                       \
    /* What a glyph cuts out of itself (the bird's eye). */                                        \
    X(glyphCutout,         argb(0x99000000))

// X(name, pixel size): the Material type scale's sizes the screens use.
#define VELKIN_TYPE_TOKENS(X)                                                                      \
    X(labelSmall,  11)                                                                             \
    X(bodySmall,   12)                                                                             \
    X(labelLarge,  14)                                                                             \
    X(bodyMedium,  14)                                                                             \
    X(bodyLarge,   16)                                                                             \
    X(titleLarge,  22)

// X(name, pixels): the steps of space between and around things.
#define VELKIN_SPACING_TOKENS(X)                                                                   \
    X(spaceXSmall,  4)                                                                             \
    X(spaceSmall,   8)                                                                             \
    X(spaceMedium, 12)                                                                             \
    X(spaceLarge,  16)                                                                             \
    X(spaceXLarge, 24)
// clang-format on

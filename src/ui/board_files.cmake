# The board's part of the Velkin QML module; paths are relative to src/ui.
set(BOARD_QML_FILES
    Main.qml
    HomeScreen.qml
    ChannelStrip.qml
    Glyph.qml
    BirdGlyph.qml
    M3AppBar.qml
    M3IconButton.qml
    FocusRing.qml
    M3ToolTip.qml
    M3Slider.qml
    M3Card.qml
    M3CircularProgress.qml
    SaveBanner.qml
)
set(BOARD_SOURCES
    theme.h theme.cpp theme_tokens.h
    controller_type.h
    catalog_text.h
    controller_list_model.h controller_list_model.cpp
    board_model.h board_model.cpp
    controller_owner.h controller_owner.cpp
    icon_button_accessibility.h icon_button_accessibility.cpp
    window_size_memory.h window_size_memory.cpp
)
set(BOARD_RESOURCES)

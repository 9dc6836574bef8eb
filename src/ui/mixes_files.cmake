# The mixes-and-timer page, with the controls only it uses; paths are relative to src/ui.
set(MIXES_QML_FILES
    MixesScreen.qml
    MixRow.qml
    M3Chip.qml
    M3Dialog.qml
    M3Snackbar.qml
    M3TextButton.qml
    M3TextField.qml
    PageDivider.qml
    SectionHeading.qml
    SettingSwitchRow.qml
)
set(MIXES_SOURCES
    sleep_timer_model.h sleep_timer_model.cpp
    mix_list_model.h mix_list_model.cpp
    listening_model.h listening_model.cpp
)
set(MIXES_RESOURCES)

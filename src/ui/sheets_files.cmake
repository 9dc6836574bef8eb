# The sound picker sheet and the sound library page, with the controls only they use;
# paths are relative to src/ui.
set(SHEETS_QML_FILES
    SoundPickerSheet.qml
    SoundLibraryScreen.qml
    ModalBottomSheet.qml
    FilledSearchField.qml
    M3SwitchTrack.qml
    SoundRowContent.qml
    RowBackground.qml
    GlyphTextButton.qml
    SoundPickerRow.qml
    SoundSwitchRow.qml
)
set(SHEETS_SOURCES
    preset_list_model.h preset_list_model.cpp
    picker_model.h picker_model.cpp
    library_model.h library_model.cpp
)
set(SHEETS_RESOURCES)

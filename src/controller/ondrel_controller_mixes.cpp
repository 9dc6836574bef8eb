// The saved mixes: saving the board under a name, renaming, deleting and putting back.
// Loading one is a board operation, beside the others.
#include "catalog/catalog_query.h"
#include "controller/ondrel_controller.h"
#include "controller/sleep_timer.h"
#include "controller/stored_value.h"

#include <QStringList>
#include <algorithm>
#include <stdexcept>

namespace velkin {

namespace {
const QString soundSeparator = QStringLiteral(" \u00B7 ");
} // namespace

const std::vector<SavedMix>& OndrelController::mixes() const {
    return _mixes;
}

// The pointer leads into `_mixes`, so a save, delete or undo that moves the elements leaves it
// dangling; use it at once and don't keep it across a change or a co_await.
const SavedMix* OndrelController::findMix(const QString& name) const {
    const auto found = std::find_if(_mixes.begin(), _mixes.end(),
                                    [&](const SavedMix& mix) { return mix.name == name; });
    return found == _mixes.end() ? nullptr : &*found;
}

// The changeable counterpart of findMix: end() when no mix has the name. The match is exact, so a
// name with spaces around it finds nothing.
std::vector<SavedMix>::iterator OndrelController::_mixPosition(const QString& name) {
    return std::find_if(_mixes.begin(), _mixes.end(),
                        [&](const SavedMix& mix) { return mix.name == name; });
}

// Trims the name and clamps each volume, but checks nothing: the name may come out empty and the
// channels too. saveMix refuses both.
SavedMix OndrelController::currentMix(const QString& name) const {
    SavedMix mix{mixName(name), {}};
    for (const auto& channel : _channels) {
        mix.channels.push_back(MixChannel{channel->soundId, clampVolume(channel->volume)});
    }
    return mix;
}

QString OndrelController::proposedMixName() const {
    QStringList labels;
    for (const auto& channel : _channels) {
        const QString label = toQString(SoundPreset::byId(channel->soundId.toStdString()).label);
        // A channel at exactly the threshold counts as silent. Two channels with the same label
        // name it once, in the place of the first.
        if (channel->volume > audibleThreshold && !labels.contains(label)) {
            labels.append(label);
        }
    }
    return labels.isEmpty() ? QStringLiteral("Quiet mix") : labels.join(soundSeparator);
}

// The name is taken by value because the coroutine may outlive the caller's string. The exceptions
// stay in the task and reach whoever awaits it.
QCoro::Task<> OndrelController::saveMix(QString name) {
    SavedMix mix = currentMix(name);
    if (mix.name.isEmpty()) {
        throw std::invalid_argument("a mix needs a name");
    }
    if (mix.channels.empty()) {
        throw std::invalid_argument("a board without channels cannot be saved as a mix");
    }
    // Saving under a name already taken replaces that mix where it stands in the list; only a new
    // name goes to the end.
    const auto existing = _mixPosition(mix.name);
    if (existing != _mixes.end()) {
        *existing = std::move(mix);
    } else {
        _mixes.push_back(std::move(mix));
    }
    // The list changes and is announced before the first wait, so the window doesn't wait for the
    // store; a failed write doesn't take the change back.
    emit mixesChanged();
    co_await _persistMixes();
}

QCoro::Task<> OndrelController::renameMix(QString name, QString newName) {
    newName = mixName(newName);
    const auto mix = _mixPosition(name);
    if (mix == _mixes.end()) {
        throw std::out_of_range("no such element: no mix is named " + name.toStdString());
    }
    // This has to come before the check for a taken name: findMix would find the mix itself and
    // refuse a rename that changes nothing.
    if (newName == name) {
        co_return;
    }
    if (newName.isEmpty() || findMix(newName) != nullptr) {
        throw std::invalid_argument("a mix cannot be renamed to " + newName.toStdString());
    }
    mix->name = newName;
    emit mixesChanged();
    co_await _persistMixes();
}

QCoro::Task<> OndrelController::deleteMix(QString name) {
    const auto mix = _mixPosition(name);
    if (mix == _mixes.end()) {
        co_return;
    }
    // The index is worked out before erase makes `mix` invalid: deleting the third mix keeps
    // position 2. Just one deletion is remembered, and the next replaces it.
    _deletedMix.emplace(std::move(*mix), static_cast<std::size_t>(mix - _mixes.begin()));
    _mixes.erase(mix);
    emit mixesChanged();
    co_await _persistMixes();
}

// While another mix has the deleted one's name, putting it back would break the uniqueness of
// names. Renaming that other mix makes the undo possible again.
bool OndrelController::canUndoDeleteMix() const {
    return _deletedMix && findMix(_deletedMix->first.name) == nullptr;
}

QCoro::Task<> OndrelController::undoDeleteMix() {
    if (!canUndoDeleteMix()) {
        co_return;
    }
    auto [mix, position] = std::move(*_deletedMix);
    _deletedMix.reset();
    // An insert position past the end would be undefined behaviour, so position 2 in a list of one
    // becomes 1, the end.
    position = std::min(position, _mixes.size());
    _mixes.insert(_mixes.begin() + static_cast<std::ptrdiff_t>(position), std::move(mix));
    emit mixesChanged();
    co_await _persistMixes();
}

// The list as it is at the moment of writing.
QCoro::Task<> OndrelController::_persistMixes() {
    PreferencesStore* store = co_await _platform.stores.obtainStore();
    co_await store->writeText(mixesKey, encodeMixList(_mixes));
}

void OndrelController::_restoreMixes(const PreferencesStore& store) {
    const auto text = readOrReport(mixesKey, [&] { return store.readText(mixesKey); });
    if (!text || text->isEmpty()) {
        return;
    }
    // decodeMixList returns a whole list or throws, so `_mixes` is either replaced completely or
    // left as it was.
    try {
        _mixes = decodeMixList(*text);
    } catch (...) {
        // Ignored, and left in the store as it is until a mix is saved.
    }
}

SleepTimer& OndrelController::sleepTimer() {
    return *_sleepTimer;
}

} // namespace velkin

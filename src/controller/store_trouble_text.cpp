/*
 * Makes one sentence for the user from a store trouble. The kind picks the wording and one of two
 * openings, for settings that can't be read or changes that can't be saved; place and reason fill
 * in the rest.
 */
#include "controller/store_trouble_text.h"

namespace velkin {

namespace {

QString cannotSave(const QString& why) {
    return QStringLiteral("Changes can't be saved: ") + why;
}

QString cannotRead(const QString& why) {
    return QStringLiteral("Saved settings can't be read: ") + why;
}

} // namespace

QString storeTroubleText(const StoreTrouble& trouble) {
    using Kind = StoreTrouble::Kind;
    switch (trouble.kind) {
    case Kind::None:
        return {};
    case Kind::Unreadable:
        return cannotRead(trouble.place + QStringLiteral(" (") + trouble.reason + u')');
    case Kind::DanglingLink:
        // Here `reason` holds the link's target, not an explanation.
        return cannotRead(trouble.place + QStringLiteral(" links to ") + trouble.reason +
                          QStringLiteral(", which does not exist"));
    case Kind::IsAFolder:
        return cannotSave(trouble.place + QStringLiteral(" is a folder"));
    case Kind::NotAFile:
        return cannotSave(trouble.place + QStringLiteral(" is not a file"));
    case Kind::FolderNotWritable:
        return cannotSave(trouble.place + QStringLiteral(" is not writable"));
    case Kind::FolderMissing:
        return cannotSave(trouble.place + QStringLiteral(" does not exist"));
    case Kind::DiskFull:
        return cannotSave(QStringLiteral("the disk is full"));
    case Kind::WriteFailed:
        // With no place known the reason stands alone, so the text doesn't start with an empty
        // name and a bracket.
        return cannotSave(trouble.place.isEmpty()
                              ? trouble.reason
                              : trouble.place + QStringLiteral(" (") + trouble.reason + u')');
    }
    // Reached only by a value outside the listed kinds. Without a default case, compilers can warn
    // when a new kind has no text.
    return {};
}

} // namespace velkin

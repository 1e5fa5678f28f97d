/*
 * Shows a modal file dialog and hands back one path. ChooseFile builds the dialog for a single
 * use, and PrepareFileDialog sets its mode and puts a proxy model over its file list. While the
 * dialog is open, that proxy rewrites the display text of three columns and passes everything else
 * through.
 */
#include "core/ui/filedialogs.h"
#include "core/language.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace {
// Qt's file list writes sizes and modification dates in the locale of the computer, whatever the
// program's language ("5 bytes", "5 Mar 2024"), and calls a folder "Folder" in every language; the
// program's locale and language write them here instead.
class LanguageSizesAndDates : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        constexpr int SizeColumn = 1, KindColumn = 2, DateColumn = 3;
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        // Other roles, such as icons and alignment, keep the source's answer; so does a source
        // that is not a QFileSystemModel, for which the cast gives null.
        if (role != Qt::DisplayRole || !files)
            return QIdentityProxyModel::data(index, role);
        // The view's index belongs to the proxy, while isDir, size and lastModified need one of
        // the file system model's own.
        const QModelIndex source = mapToSource(index);
        if (index.column() == SizeColumn && !files->isDir(source))
            return QLocale().formattedDataSize(files->size(source));
        if (index.column() == KindColumn && files->isDir(source))
            return TranslateText(QStringLiteral("Resource"), QStringLiteral("FolderKind"), QStringLiteral("Folder"));
        if (index.column() == DateColumn) {
            const QDateTime modified = files->lastModified(source);
            // An invalid date falls through to the source's own text.
            if (modified.isValid())
                return QLocale().toString(modified, QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};
} // namespace

void PrepareFileDialog(QFileDialog &dialog, FileChoice choice)
{
    // This comes before the proxy is set, because setProxyModel has no effect on a native dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog is the proxy's parent and deletes it.
    dialog.setProxyModel(new LanguageSizesAndDates(&dialog));
    switch (choice) {
    case FileChoice::Open:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileChoice::Save:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    case FileChoice::Folder:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
}

QString ChooseFile(QWidget *parent, FileChoice choice, const QString &caption, const QString &startPath, const QString &filter)
{
    QFileDialog dialog(parent, caption, startPath, filter);
    PrepareFileDialog(dialog, choice);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) gives an empty string if the list is empty, where an index would be out of range.
    return dialog.selectedFiles().value(0);
}

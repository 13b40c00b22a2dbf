/*
 * Keeps a combo box in step with one field of a data source. The source's signals redraw the shown
 * item through MostrarCampo. Every user choice goes through TomarElemento, which puts the source
 * into edit and writes the item's text into the field: a list click, an arrow key in the open
 * list, the Home, End and Page keys, or a paste. FItmIdxAct holds the item that was current when
 * the choice began, so choosing that same item again starts no edit. Read-only mode swallows keys,
 * clipboard changes and the list.
 */
#include "vnxDBComboBox.h"

#include "vnxColores.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>

TvnxDBComboBox::TvnxDBComboBox(QWidget* parent) : QComboBox(parent)
{
    // A non-editable combo has no line edit, so every lineEdit() branch below is skipped until the
    // combo is made editable.
    setEditable(false);
    AplicarColorVnx(this, true);
    // The filter on the list view catches the arrow keys while the list is open.
    view()->installEventFilter(this);
    connect(this, &QComboBox::activated, this, &TvnxDBComboBox::TomarElemento);
}

void TvnxDBComboBox::setNoEditable(bool value)
{
    // NoEditable also makes the combo read-only.
    FNoEditable = value;
    setReadOnly(value);
    AplicarNoEditable(this, value);
}

void TvnxDBComboBox::setReadOnly(bool value)
{
    FReadOnly = value;
    if (lineEdit())
        lineEdit()->setReadOnly(value);
}

void TvnxDBComboBox::setDataSource(TvnxDataSource* dataSource)
{
    // Every connection from the old source to this combo is cut before the new source is joined.
    if (FDataSource)
        disconnect(FDataSource, nullptr, this, nullptr);
    FDataSource = dataSource;
    if (dataSource) {
        connect(dataSource, &TvnxDataSource::currentRowChanged, this, &TvnxDBComboBox::MostrarCampo);
        connect(dataSource, &TvnxDataSource::rowsChanged, this, &TvnxDBComboBox::MostrarCampo);
        connect(dataSource, &TvnxDataSource::valueChanged, this, &TvnxDBComboBox::MostrarCampo);
    }
    // The current value is shown at once.
    MostrarCampo();
}

void TvnxDBComboBox::setDataField(const QString& field)
{
    FDataField = field;
    MostrarCampo();
}

bool TvnxDBComboBox::Bounded() const
{
    // Bound only to an active source that has the field, with names compared without case.
    return FDataSource && FDataSource->active() && !FDataField.isEmpty() &&
           FDataSource->fieldNames().contains(FDataField, Qt::CaseInsensitive);
}

void TvnxDBComboBox::MostrarCampo()
{
    if (!Bounded())
        return;
    const QString valor = FDataSource->currentValue(FDataField).toString();
    // Looks for an item with exactly that text. In a non-editable combo a value with no item
    // clears the choice (index -1); in an editable combo it is shown as typed text.
    const int index = findText(valor);
    if (index >= 0 || !isEditable())
        setCurrentIndex(index);
    else
        setEditText(valor);
}

void TvnxDBComboBox::TomarElemento(int index)
{
    // The edit starts only for a different item, on a source that is not yet editing and can be
    // modified. The field is written only if the source is then editing, so on a source that
    // cannot be modified the combo shows the choice while the field keeps its value.
    if (Bounded() && index != FItmIdxAct && !FDataSource->editing() && FDataSource->canModify())
        FDataSource->edit();
    setCurrentIndex(index);
    if (Bounded() && FDataSource->editing())
        FDataSource->setFieldValue(FDataField, currentText());
    // The chosen item becomes the reference for the next choice.
    FItmIdxAct = index;
    SeleccionarTexto();
}

void TvnxDBComboBox::SeleccionarTexto()
{
    if (lineEdit())
        lineEdit()->selectAll();
}

void TvnxDBComboBox::showPopup()
{
    if (FReadOnly)
        return;
    // A choice made from the list is compared with the item shown when the list opened.
    FItmIdxAct = currentIndex();
    QComboBox::showPopup();
}

void TvnxDBComboBox::keyPressEvent(QKeyEvent* event)
{
    if (FReadOnly)
        return; // every key is swallowed; Tab still moves on (handled before here)
    const int key = event->key();
    // The keypad flag is ignored, so keypad keys count as plain ones.
    const bool sinModificadores = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (UseHomeEndKeys && sinModificadores && count() > 0 &&
        (key == Qt::Key_PageUp || key == Qt::Key_Home || key == Qt::Key_PageDown || key == Qt::Key_End)) {
        // Home and PageUp take the first item; End and PageDown take the last. With 5 items that
        // is 0 or 4.
        const int index = (key == Qt::Key_PageUp || key == Qt::Key_Home) ? 0 : count() - 1;
        // The current item becomes the reference, so jumping to the item already shown starts no
        // edit.
        FItmIdxAct = currentIndex();
        TomarElemento(index);
        return;
    }
    if (key == Qt::Key_F4 && sinModificadores) {
        if (view()->isVisible())
            hidePopup();
        else
            showPopup();
        return;
    }
    QComboBox::keyPressEvent(event);
}

bool TvnxDBComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view() && event->type() == QEvent::KeyPress && !FReadOnly) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool sinModificadores = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (sinModificadores && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && count() > 0) {
            // Starts from the list's highlighted row, or from the combo's item when the list has
            // none. The move is clamped to the ends, so Up on item 0 stays at 0.
            const int actual = view()->currentIndex().isValid() ? view()->currentIndex().row() : currentIndex();
            const int index = std::clamp(actual + (key->key() == Qt::Key_Down ? 1 : -1), 0, count() - 1);
            view()->setCurrentIndex(model()->index(index, modelColumn(), rootModelIndex()));
            // Taken at once, not only when the list closes.
            TomarElemento(index);
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void TvnxDBComboBox::changeEvent(QEvent* event)
{
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        SeguirHabilitado(this, FEtiqueta);
}

void TvnxDBComboBox::Deshacer()
{
    if (!FReadOnly && lineEdit())
        lineEdit()->undo();
}

void TvnxDBComboBox::Cortar()
{
    if (!FReadOnly && lineEdit())
        lineEdit()->cut();
}

void TvnxDBComboBox::Pegar()
{
    if (FReadOnly || !lineEdit())
        return;
    // A paste whose text matches an item takes that item. Any other text goes back to the previous
    // item; that item equals the reference, so no edit is started.
    const int anterior = currentIndex();
    lineEdit()->paste();
    const int encontrado = findText(lineEdit()->text());
    FItmIdxAct = anterior;
    TomarElemento(encontrado >= 0 ? encontrado : anterior);
}


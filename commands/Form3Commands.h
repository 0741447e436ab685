#pragma once
// The client list window's commands, written against ListWindowView and MainWindowView.

#include <functional>
#include <stdexcept>
#include <string_view>

#include "ClientStore.h"
#include "ListFollow.h"
#include "ListWindowView.h"
#include "MainWindowView.h"

// Picking, correcting or erasing a client that was erased; the shell shows it in the error box.
class TErasedClientError : public std::runtime_error {
  public:
    TErasedClientError();
};

class TForm3Commands {
  public:
    TForm3Commands(ListWindowView& list, MainWindowView& main, TClientFile& file)
        : list_(list), main_(main), file_(file), follow_(list, file) {}

    void FormActivate();         // load every record into the grid and the name list
    void BitBtn1Click();         // "Ver Cliente": copy the picked name's client, close
    void StringGrid1DblClick();  // copy the current row's details, stay open
    void BitBtn2Click();         // "Voltar"
    // "Corrigir cliente…" (F2): the current row's client, as the file holds it, in the
    // correction dialog; saved only while the record still holds what the dialog showed.
    void Corrigircliente1Click();
    // "Apagar cliente…" (Delete): asks, naming the current row's client, then erases it, only
    // while the record still holds what the question named.
    void Apagarcliente1Click();
    // The window's poll while it is shown: what another desk did to the file since the last
    // one (added, corrected or erased clients; a file replaced, which is loaded afresh).
    void Poll();

  private:
    // The record at position, as the file holds it now; an erased one is refused.
    TClientRecord ReadClient(TRecordPosition position);
    // The record of the current grid row.
    TRecordPosition CurrentPosition() const;
    // The grid shows no client (a find that found none): the row's commands do nothing.
    bool NoClientShown() const;
    // After a change that found the record changed meanwhile (now): an erased one is told with
    // erasedMeanwhile and ends the command; otherwise question asks whether to go on with now.
    bool GoOnWith(const TClientRecord& now, std::string_view erasedMeanwhile,
                  const TQuestion& question);
    // Runs change of the record at position and shows what it left there: in its row, or in a
    // whole new load when the change found the file replaced meanwhile.
    TClientFile::TChange Change(TRecordPosition position,
                                const std::function<TClientFile::TChange()>& change);

    ListWindowView& list_;
    MainWindowView& main_;
    TClientFile& file_;
    TListFollow follow_;
};

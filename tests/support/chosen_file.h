#pragma once

#include <QString>
#include <utility>

#include "toolkit/file_dialog.h"

// Answers the window's file questions with a path the test chose, for as long as it lives.
class ChosenFile : public FileDialogService {
public:
    explicit ChosenFile(QString path) : m_path(std::move(path)) { setFileDialogService(this); }
    ~ChosenFile() override { setFileDialogService(nullptr); }
    QString choose(FileDialogMode, const QByteArray&, const QString&) override { return m_path; }

private:
    QString m_path;
};

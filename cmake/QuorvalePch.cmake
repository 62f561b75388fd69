# Precompiled headers. Most of a file's compile time here goes to parsing the same Qt and
# GoogleTest headers again; each set below is parsed once per build and reused by every target
# of its kind. GCC takes a precompiled header only when the macros it was made under are
# defined alike where it is used, so each set is made by a small target carrying just the
# definitions all its users share.
option(QUORVALE_PCH "Precompile the common Qt and GoogleTest headers" ON)

set(QUORVALE_PCH_CORE
  <QString> <QStringList> <QList> <QHash> <QSet> <QVariant> <QDate> <QDir> <QFile> <QFileInfo>
  <QLocale> <QRegularExpression> <QByteArray> <QObject> <QTimer>
  <functional> <memory> <optional> <vector> <string>)
set(QUORVALE_PCH_WIDGETS ${QUORVALE_PCH_CORE}
  <QApplication> <QWidget> <QDialog> <QLabel> <QLineEdit> <QPushButton> <QToolButton> <QVBoxLayout>
  <QHBoxLayout> <QTableView> <QHeaderView> <QPlainTextEdit> <QComboBox> <QToolBar> <QShowEvent> <QPainter>)
# The tests' own value printers come first: GoogleTest must see them before it is used.
set(QUORVALE_PCH_TESTS "${CMAKE_SOURCE_DIR}/tests/support/printers.h" ${QUORVALE_PCH_WIDGETS}
  <QTemporaryDir> <gtest/gtest.h>)

set(QUORVALE_PCH_SOURCE "${CMAKE_BINARY_DIR}/quorvale_pch.cpp")
file(WRITE "${QUORVALE_PCH_SOURCE}" "// Holds the precompiled headers' targets together.\n")

if(QUORVALE_PCH)
  add_library(quorvale_pch_core STATIC "${QUORVALE_PCH_SOURCE}")
  target_link_libraries(quorvale_pch_core PRIVATE Qt6::Core)
  target_precompile_headers(quorvale_pch_core PRIVATE ${QUORVALE_PCH_CORE})

  add_library(quorvale_pch_widgets STATIC "${QUORVALE_PCH_SOURCE}")
  target_link_libraries(quorvale_pch_widgets PRIVATE Qt6::Widgets)
  target_precompile_headers(quorvale_pch_widgets PRIVATE ${QUORVALE_PCH_WIDGETS})

  add_library(quorvale_pch_tests STATIC "${QUORVALE_PCH_SOURCE}")
  target_link_libraries(quorvale_pch_tests PRIVATE Qt6::Widgets GTest::gtest)
  target_precompile_headers(quorvale_pch_tests PRIVATE ${QUORVALE_PCH_TESTS})
  set_target_properties(quorvale_pch_core quorvale_pch_widgets quorvale_pch_tests PROPERTIES AUTOMOC OFF)
endif()

# quorvale_precompile(TARGET core|widgets|tests): the target reuses that set's headers.
function(quorvale_precompile target kind)
  if(QUORVALE_PCH)
    target_precompile_headers(${target} REUSE_FROM quorvale_pch_${kind})
  endif()
endfunction()

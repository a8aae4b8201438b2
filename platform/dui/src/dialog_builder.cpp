// Reads a skin file into a control tree: the window's fonts, styles and images, then its controls.
#include <dui/containers.h>
#include <dui/dialog_builder.h>
#include <dui/paint_manager.h>

#include "attributes.h"
#include "control_factory.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <memory>

namespace dui {

namespace {

using namespace Qt::StringLiterals;

// Held as QString because ApplyAttributes passes it to SetAttribute as well as comparing against
// it.
const QString kStyle = u"style"_s;
const QString kName = u"name"_s;

// Attributes whose text the translation map replaces.
bool IsTranslatedAttribute(QStringView name) {
  // Names are compared exactly, case included. Only attributes written on the element itself are
  // tested here; the text of a Default list goes to the control as it stands.
  return name == u"text"_s || name == u"tooltip"_s || name == u"prompttext"_s;
}

// Parses one document per object. Parse finds the outermost element, ParseChildren walks the
// elements inside it, ParseDefinition hands fonts, defaults and styles to the manager, and
// ParseControl builds a control and recurses into ParseChildren for its contents. A non-empty
// m_error is the stop signal: the loops test it before reading on, so the first error ends the
// parse at every level. An include is read by a second SkinParser that works on the same manager.
class SkinParser {
 public:
  SkinParser(IDialogBuilderCallback* callback, CPaintManagerUI* manager) : m_callback(callback), m_manager(manager) {}

  // Parses one skin document; the root control, or null with error set.
  CControlUI* Parse(const QByteArray& text, const QString& source, CControlUI* parent, int depth = 0) {
    m_source = source;
    QXmlStreamReader reader(text);
    // Skins use no XML namespaces; resolving them costs a lookup per element and attribute.
    reader.setNamespaceProcessing(false);
    CControlUI* root = nullptr;
    // Passes over the prolog and comments to the first start element, handles that one element and
    // leaves through the break below.
    while (!reader.atEnd() && m_error.isEmpty()) {
      if (reader.readNext() != QXmlStreamReader::StartElement) continue;
      if (reader.name() == u"Window" || reader.name() == u"Styles") {
        if (reader.name() == u"Window") ApplyWindowAttributes(reader);
        // Window and Styles both open the window level, where definitions are allowed; Styles
        // differs only in that its own attributes are not read. Any other outermost element is
        // taken as the root control itself.
        root = ParseChildren(reader, parent, depth, /*windowLevel=*/true);
      } else {
        root = ParseControl(reader, parent, depth);
      }
      break;
    }
    // Malformed XML makes readNextStartElement return false, which the child loops can't tell from
    // a normal closing tag. The reader's own error is therefore picked up here, after the tree has
    // already been built in part.
    if (m_error.isEmpty() && reader.hasError())
      Fail(reader.lineNumber(),
           QStringLiteral("malformed XML (%1, column %2)").arg(reader.errorString()).arg(reader.columnNumber()));
    // Reached for an empty Window element, and also when the only control was unknown and skipped.
    // A file of definitions may end without a control.
    if (m_error.isEmpty() && !root && !m_definitionsOnly)
      Fail(reader.lineNumber(), QStringLiteral("the skin has no control"));
    if (!m_error.isEmpty()) {
      // A root can still exist at this point, for instance when the XML broke off after it or a
      // second root control followed it.
      Discard(root, parent);
      return nullptr;
    }
    return root;
  }

  QString Error() const { return m_error; }
  void SetDefinitionsOnly(bool only) { m_definitionsOnly = only; }

 private:
  void Fail(qint64 line, const QString& message) {
    if (m_error.isEmpty()) m_error = QStringLiteral("%1:%2: %3").arg(m_source).arg(line).arg(message);
  }

  static void Discard(CControlUI* control, CControlUI* parent) {
    if (!control) return;
    // A control already held by the parent has to leave through Remove, or the container would
    // keep a pointer to a deleted object. One that was never added is deleted directly.
    auto* container = parent ? static_cast<CContainerUI*>(parent->GetInterface(QStringLiteral("Container"))) : nullptr;
    if (container && container->GetItemIndex(control) >= 0)
      container->Remove(control);
    else
      delete control;
  }

  void ApplyWindowAttributes(QXmlStreamReader& reader) {
    // The attr functions report bad values to the open scope instead of returning a failure, so
    // all attributes are read before ReportScope turns the collected messages into one error.
    attr::ErrorScope scope;
    for (const QXmlStreamAttribute& a : reader.attributes()) {
      const QString name = a.name().toString();
      const QString value = a.value().toString();
      // Without a manager there is nowhere to put the values, so they are skipped and even an
      // unknown name goes unreported.
      if (!m_manager) continue;
      if (name == u"size") {
        const SIZE s = attr::Size(name, value);
        m_manager->SetInitSize(s.cx, s.cy);
      } else if (name == u"sizebox") {
        m_manager->SetSizeBox(attr::Rect(name, value));
      } else if (name == u"caption") {
        m_manager->SetCaptionRect(attr::Rect(name, value));
      } else if (name == u"roundcorner") {
        const SIZE s = attr::Size(name, value);
        m_manager->SetRoundCorner(s.cx, s.cy);
      } else if (name == u"mininfo") {
        const SIZE s = attr::Size(name, value);
        m_manager->SetMinInfo(s.cx, s.cy);
      } else if (name == u"maxinfo") {
        const SIZE s = attr::Size(name, value);
        m_manager->SetMaxInfo(s.cx, s.cy);
      } else if (name == u"defaultfontcolor") {
        m_manager->SetDefaultFontColor(attr::Color(name, value));
      } else {
        attr::ReportUnknown(name);
      }
    }
    ReportScope(scope, reader.lineNumber(), [] { return QStringLiteral("<Window>"); });
  }

  // `where` names the element; it is only formatted when there is an error to report.
  template <typename Where>
  void ReportScope(attr::ErrorScope& scope, qint64 line, const Where& where) {
    const QStringList errors = scope.Take();
    if (!errors.isEmpty()) Fail(line, where() + QStringLiteral(": ") + errors.join(QStringLiteral("; ")));
  }

  // Reads the children of the current element; at window level the definitions and one root control.
  CControlUI* ParseChildren(QXmlStreamReader& reader, CControlUI* parent, int depth, bool windowLevel) {
    CControlUI* root = nullptr;
    // readNextStartElement returns false at the closing tag of the current element. This works
    // only if each pass consumes its child completely, through skipCurrentElement or a nested
    // ParseChildren; otherwise the next call would step into the child's contents.
    while (m_error.isEmpty() && reader.readNextStartElement()) {
      const QStringView tag = reader.name();
      // Definitions take effect as they are read, so a Default reaches only the controls that come
      // after it. Below window level these tags are treated as control names.
      if (windowLevel && ParseDefinition(reader)) continue;
      if (windowLevel && root) {
        Fail(reader.lineNumber(), QStringLiteral("a window has one root control; <%1> is a second").arg(tag));
        break;
      }
      CControlUI* control = ParseControl(reader, parent, depth + 1);
      // An unknown control yields null and leaves root empty, so the next element can still become
      // the root. Below window level the result is not needed, as ParseControl has already added
      // the child to its parent.
      if (windowLevel) root = control;
    }
    return root;
  }

  // <Font>, <Default>, <Style>, <Include>: true when the element was one of them.
  bool ParseDefinition(QXmlStreamReader& reader) {
    const QStringView tag = reader.name();
    // Line and attributes are taken before skipCurrentElement moves the reader on; the Include
    // branch still uses both afterwards.
    const qint64 line = reader.lineNumber();
    const QXmlStreamAttributes attributes = reader.attributes();
    auto value = [&attributes](const char* name) { return attributes.value(QLatin1String(name)).toString(); };
    auto has = [&attributes](const char* name) { return attributes.hasAttribute(QLatin1String(name)); };
    attr::ErrorScope scope;
    if (tag == u"Font") {
      // Missing attributes fall back to id 0, size 12 and all flags off.
      const int id = has("id") ? attr::Int(QStringLiteral("id"), value("id")) : 0;
      const int size = has("size") ? attr::Int(QStringLiteral("size"), value("size")) : 12;
      auto flag = [&](const char* name) { return has(name) && attr::Bool(QString::fromLatin1(name), value(name)); };
      if (m_manager)
        m_manager->AddFont(id, value("name"), size, flag("bold"), flag("underline"), flag("italic"), flag("default"));
    } else if (tag == u"Default") {
      if (m_manager) m_manager->AddDefaultAttributeList(value("name"), value("value"));
    } else if (tag == u"Style") {
      if (m_manager) m_manager->AddStyle(value("name"), value("value"));
    } else if (tag == u"Include") {
      reader.skipCurrentElement();
      IncludeDefinitions(value("source"), line);
      return true;
    } else {
      return false;
    }
    // Must come before the skip: tag is a view into the reader's buffer and does not outlast the
    // next read.
    ReportScope(scope, line, [tag] { return QStringLiteral("<%1>").arg(tag); });
    reader.skipCurrentElement();
    return true;
  }

  void IncludeDefinitions(const QString& source, qint64 line) {
    // Stops files that include each other in a circle. The count is passed down to the nested
    // parser, so eight levels are read and the ninth fails. The early returns leave the counter
    // raised, which no longer matters because Fail has ended this parse.
    if (++m_includeDepth > 8) {
      Fail(line, QStringLiteral("includes nest too deep at %1").arg(source));
      return;
    }
    QByteArray text;
    QString path;
    if (!ReadSkinFile(source, m_manager, &text, &path)) {
      Fail(line, QStringLiteral("included file %1 cannot be read").arg(source));
      return;
    }
    // A parser of its own, because m_source and m_error belong to one file.
    SkinParser included(m_callback, m_manager);
    included.m_includeDepth = m_includeDepth;
    included.SetDefinitionsOnly(true);
    included.Parse(text, path, nullptr);
    // Copied as it is and not passed through Fail, since the message already starts with the
    // included file's name and line.
    if (!included.Error().isEmpty()) m_error = included.Error();
    --m_includeDepth;
  }

  // The order is create, attach to the parent, set the manager, apply attributes, then read the
  // children. On return the element has been consumed, unless an error stopped the parse.
  CControlUI* ParseControl(QXmlStreamReader& reader, CControlUI* parent, int depth) {
    const QString tag = reader.name().toString();
    const qint64 line = reader.lineNumber();
    // Bounds the recursion. The root control inside a Window has depth 1, so 64 nested levels pass
    // and the 65th fails.
    if (depth > 64) {
      Fail(line, QStringLiteral("controls nest too deep"));
      return nullptr;
    }
    // Built-in names win; the callback is asked only for tags the factory does not know.
    CControlUI* control = CreateBuiltInControl(tag);
    if (!control && m_callback) control = m_callback->CreateControl(tag);
    // A skin newer than the program may name controls it does not know: the rest of the window
    // still works without them.
    if (!control) {
      qWarning().noquote()
          << QStringLiteral("dui: %1:%2: unknown control <%3> skipped").arg(m_source).arg(line).arg(tag);
      reader.skipCurrentElement();
      return nullptr;
    }
    if (parent) {
      auto* container = static_cast<CContainerUI*>(parent->GetInterface(QStringLiteral("Container")));
      if (!container) {
        // Nothing owns the control yet, so it has to be deleted here.
        delete control;
        Fail(line, QStringLiteral("<%1> cannot hold child controls").arg(parent->GetClass()));
        return nullptr;
      }
      container->Add(control);
    }
    // Comes before the attributes because setters may look at the manager: CGifAnimUI::SetBkImage
    // starts playing only when it has one.
    control->SetManager(m_manager, control->GetParent(), false);
    ApplyAttributes(reader, control, tag, line);
    if (m_error.isEmpty()) ParseChildren(reader, control, depth, false);
    // Only a control without a parent is deleted here. One with a parent is returned even after an
    // error, so that Parse can pass a top-level one to Discard.
    if (!m_error.isEmpty() && !parent) {
      delete control;
      return nullptr;
    }
    return control;
  }

  void ApplyAttributes(QXmlStreamReader& reader, CControlUI* control, const QString& tag, qint64 line) {
    // Opened before the default list is applied, so that a bad value in it is reported against the
    // element that picked it up. Later settings win: with font 1 in the defaults, 2 in the style
    // and 3 on the element, the control ends with 3.
    attr::ErrorScope scope;
    if (m_manager) {
      const QString defaults = m_manager->GetDefaultAttributeList(tag);
      if (!defaults.isEmpty()) control->ApplyAttributeList(defaults);
    }
    // The named style first, so that the control's own attributes override it.
    const QXmlStreamAttributes attributes = reader.attributes();
    for (const QXmlStreamAttribute& a : attributes)
      if (a.name() == kStyle) control->SetAttribute(kStyle, a.value().toString());
    // Kept only for the error text. It is a view into attributes, which is a local copy and so
    // outlives the ReportScope call.
    QStringView controlName;
    for (const QXmlStreamAttribute& a : attributes) {
      const QStringView name = a.name();
      if (name == kStyle) continue;
      if (name == kName) controlName = a.value();
      const QString value = a.value().toString();
      control->SetAttribute(name.toString(),
                            IsTranslatedAttribute(name) ? CPaintManagerUI::TranslateText(value) : value);
    }
    ReportScope(scope, line, [&] {
      return controlName.isEmpty() ? QStringLiteral("<%1>").arg(tag)
                                   : QStringLiteral("<%1 name=\"%2\">").arg(tag, controlName);
    });
  }

  // Both pointers are borrowed and either may be null; the methods test them before use.
  IDialogBuilderCallback* m_callback;
  CPaintManagerUI* m_manager;
  QString m_source;
  QString m_error;
  bool m_definitionsOnly = false;
  // How many includes lead to this document; 0 for the one given to Create.
  int m_includeDepth = 0;
};

}  // namespace

// Tries the manager's resource path, then the instance path, then the name as given, which is
// relative to the working directory. An absolute name is tried alone. The outputs are written only
// on success, and path receives the candidate that was opened so that errors can name the real
// file.
bool ReadSkinFile(const QString& file, CPaintManagerUI* manager, QByteArray* text, QString* path) {
  const QString relative = QString(file).replace(u'\\', u'/');
  QStringList candidates;
  if (QDir::isAbsolutePath(relative)) {
    candidates << relative;
  } else {
    if (manager && !manager->GetResourcePath().isEmpty())
      candidates << QDir(manager->GetResourcePath()).filePath(relative);
    if (!CPaintManagerUI::GetInstancePath().isEmpty())
      candidates << QDir(CPaintManagerUI::GetInstancePath()).filePath(relative);
    candidates << relative;
  }
  for (const QString& candidate : candidates) {
    QFile skin(candidate);
    // A directory or a file that can't be opened does not end the search; the next candidate gets
    // its turn.
    if (!QFileInfo(candidate).isFile() || !skin.open(QIODevice::ReadOnly)) continue;
    *text = skin.readAll();
    *path = candidate;
    return true;
  }
  return false;
}

CControlUI* CDialogBuilder::Create(const QString& xml, IDialogBuilderCallback* callback, CPaintManagerUI* manager,
                                   CControlUI* parent) {
  // Cleared first so that a message from an earlier call does not survive a success.
  m_sError.clear();
  QByteArray text;
  QString source = QStringLiteral("<skin text>");
  // Text whose first non-blank character is < is the skin itself; anything else is a file name.
  if (xml.trimmed().startsWith(u'<')) {
    text = xml.toUtf8();
  } else if (!ReadSkinFile(xml, manager, &text, &source)) {
    m_sError = QStringLiteral("skin file %1 not found").arg(xml);
    return nullptr;
  }
  SkinParser parser(callback, manager);
  CControlUI* root = parser.Parse(text, source, parent);
  // Empty exactly when root is not null, because Parse returns null for every error and treats a
  // missing control as one.
  m_sError = parser.Error();
  return root;
}

QString CDialogBuilder::GetLastErrorMessage() const { return m_sError; }

}  // namespace dui

#pragma once
// What a layer shows, with the content of that kind. One case per kind of
// layer, each a small struct named after the case.

#include "engine/model/DataContent.h"
#include "engine/model/LiveBoxes.h"
#include "engine/model/TextStyle.h"

#include <QString>

#include <array>
#include <type_traits>
#include <utility>
#include <variant>

namespace pellavo {

struct LayerKind {
  struct Source {
    QString id;  // a picture source identifier ("screen:…" for captured screens and windows)
    bool operator==(const Source&) const = default;
  };
  struct Image {
    QString path;  // a file path or a web address
    bool operator==(const Image&) const = default;
  };
  struct Text {
    QString text;
    TextStyle style;
    bool operator==(const Text&) const = default;
  };
  struct Shape {
    ShapeStyle style;
    bool operator==(const Shape&) const = default;
  };
  struct Ticker {
    TickerContent content;
    bool operator==(const Ticker&) const = default;
  };
  struct Clock {
    QString pattern;  // a date-format pattern such as "HH:mm"
    TextStyle style;
    bool operator==(const Clock&) const = default;
  };
  struct List {
    DataList list;
    bool operator==(const List&) const = default;
  };
  struct Metric {
    ::pellavo::Metric metric;
    bool operator==(const Metric&) const = default;
  };
  struct Chat {
    ChatBox box;
    bool operator==(const Chat&) const = default;
  };
  struct Caption {
    CaptionBox box;
    bool operator==(const Caption&) const = default;
  };
  struct Three {
    ThreeBox box;
    bool operator==(const Three&) const = default;
  };

  // Declaration order; the JSON form names the case by these texts.
  using Value = std::variant<Source, Image, Text, Shape, Ticker, Clock, List, Metric, Chat, Caption, Three>;
  static constexpr std::array<const char*, 11> caseNames = {
      "source", "image", "text", "shape", "ticker", "clock", "list", "metric", "chat", "caption", "three"};

  Value value;

  // Copying, moving, destroying and comparing the variant of eleven cases
  // compiles to a good deal of code; defined once in the library rather than
  // in every file that copies a layer.
  LayerKind() noexcept;
  LayerKind(const LayerKind&);
  LayerKind(LayerKind&&) noexcept;
  LayerKind& operator=(const LayerKind&);
  LayerKind& operator=(LayerKind&&) noexcept;
  ~LayerKind();
  template <class Case>
    requires std::is_constructible_v<Value, Case&&>
  LayerKind(Case&& c) : value(std::forward<Case>(c)) {}

  bool operator==(const LayerKind&) const;

  template <class Case>
  bool is() const { return std::holds_alternative<Case>(value); }
  template <class Case>
  const Case* as() const { return std::get_if<Case>(&value); }
  template <class Case>
  Case* as() { return std::get_if<Case>(&value); }

  const char* caseName() const { return caseNames[value.index()]; }

  // The text style of a text or clock layer, the only kinds whose size the
  // editor scales with the frame; none for every other kind.
  const TextStyle* textStyle() const;
  TextStyle* textStyle();
};

}  // namespace pellavo

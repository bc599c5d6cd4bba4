// How meshes and sprites are written in scene data: the render module's readers for the field
// types it owns. Include it wherever a component registers a mesh or sprite field.
#pragma once
#include <memory>
#include <string_view>

#include "platform/data/scene_data.h"
#include "platform/render/render.h"

namespace rulo {
namespace data {

// A built-in primitive name ("quad", "cube", "cylinder", "plane") or a mesh asset; each built
// object gets its own copy of a primitive, asset meshes are shared.
Deferred<std::shared_ptr<Mesh>> ReadMesh(const Json& json, ParseContext& context);

// The built-in mesh of that name, fresh each call, or nullptr.
std::shared_ptr<Mesh> PrimitiveMesh(std::string_view name);

// {"texture": {"asset": ...}, "rect": [...], "pivot": [...], "pixelsPerUnit": n}
Deferred<Sprite> ReadSprite(const Json& json, ParseContext& context);

}  // namespace data

template <>
struct FieldCodec<Sprite> {
  static Deferred<Sprite> Read(const Json& j, ParseContext& c) { return data::ReadSprite(j, c); }
};

template <>
struct FieldCodec<std::shared_ptr<Mesh>> {
  static Deferred<std::shared_ptr<Mesh>> Read(const Json& j, ParseContext& c) { return data::ReadMesh(j, c); }
};

}  // namespace rulo

// Scene data for the render components, material and mesh files, and the built-in meshes.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/data/resources.h"
#include "platform/data/scene_data.h"
#include "platform/render/render.h"
#include "platform/render/render_fields.h"

namespace rulo {
namespace {

// Connects JSON content to the render types and builds the stock shapes in memory. The
// namespace-scope constants register field tables for the scene components and the JSON loaders
// for materials and meshes. A loader parses the whole document into a list of setters, then runs
// them on a fresh object, and for a mesh checks the result before deriving normals and bounds.
// Scene fields take the same two stages, but the second runs later, when an object is built: the
// readers in namespace data return a deferred value, which clones a named primitive or hands out a
// shared asset.
const ComponentRegistration<MeshFilter> kMeshFilter("MeshFilter", [](FieldTable<MeshFilter>& f) {
  f.Add("mesh", &MeshFilter::mesh);
});

const ComponentRegistration<MeshRenderer> kMeshRenderer("MeshRenderer", [](FieldTable<MeshRenderer>& f) {
  f.Add("materials", &MeshRenderer::materials);
});

const ComponentRegistration<SpriteRenderer> kSpriteRenderer("SpriteRenderer", [](FieldTable<SpriteRenderer>& f) {
  f.Add("sprite", &SpriteRenderer::sprite);
  f.Add("color", &SpriteRenderer::color);
  f.Add("sortingOrder", &SpriteRenderer::sortingOrder);
});

const ComponentRegistration<Camera> kCamera("Camera", [](FieldTable<Camera>& f) {
  f.Add("fieldOfView", &Camera::fieldOfView);
  f.Add("nearClip", &Camera::nearClip);
  f.Add("farClip", &Camera::farClip);
  f.Add("clearColor", &Camera::clearColor);
  f.Add("cullingMask", &Camera::cullingMask);
  f.Add("depth", &Camera::depth);
});

const ComponentRegistration<Light> kLight("Light", [](FieldTable<Light>& f) {
  f.Add("color", &Light::color);
  f.Add("intensity", &Light::intensity);
  f.Add("ambient", &Light::ambient);
});

std::string ReadFile(const std::string& file) { return ReadBoundedFile(file, kMaxJsonBytes, "a content file"); }

// materials/*.json: {"name", "color", "texture": {"asset": ...}, "lit", "transparent", "doubleSided"}
std::shared_ptr<Material> LoadMaterial(Content& content, const std::string& file) {
  static const FieldTable<Material> table = [] {
    FieldTable<Material> t;
    t.Add("name", &Material::name);
    t.Add("color", &Material::color);
    t.Add("texture", &Material::texture);
    t.Add("lit", &Material::lit);
    t.Add("transparent", &Material::transparent);
    t.Add("doubleSided", &Material::doubleSided);
    return t;
  }();
  const Json document = Content::ParseJson(ReadFile(file), file);
  ParseContext context(content, file);
  const auto fields = table.List().Read(document, context, "Material");
  auto material = std::make_shared<Material>();
  // Set before the fields run, so the file's stem is only a fallback: wood.json is called "wood"
  // unless the document has its own "name".
  material->name = std::filesystem::path(file).stem().string();
  // An asset belongs to no object under construction, so its setters get a scope built from null.
  const BuildScope none(nullptr);
  for (const auto& f : fields) f(material.get(), none);
  return material;
}

// meshes/*.json: {"vertices": [[x,y,z]...], "uvs": [[u,v]...], "normals": [...], "subMeshes": [[i,...]...]}
std::shared_ptr<Mesh> LoadMesh(Content& content, const std::string& file) {
  static const FieldTable<Mesh> table = [] {
    FieldTable<Mesh> t;
    t.Add("name", &Mesh::name);
    t.Add("vertices", &Mesh::vertices);
    t.Add("normals", &Mesh::normals);
    t.Add("uvs", &Mesh::uvs);
    t.Add("subMeshes", &Mesh::subMeshes);
    return t;
  }();
  const Json document = Content::ParseJson(ReadFile(file), file);
  ParseContext context(content, file);
  const auto fields = table.List().Read(document, context, "Mesh");
  auto mesh = std::make_shared<Mesh>();
  mesh->name = std::filesystem::path(file).stem().string();
  const BuildScope none(nullptr);
  for (const auto& f : fields) f(mesh.get(), none);
  const auto count = mesh->vertices.size();
  // The step adds the key to the context while the error is reported, so the message can point at
  // the faulty part of the document.
  auto fail = [&](const std::string& key, std::string_view expected, std::string found) {
    ParseContext::Step step(context, key);
    context.FailWith(expected, found);
  };
  // An empty list passes: a mesh may go without uvs, and missing normals are computed below. A
  // list that is present must match the vertices one for one.
  if (!mesh->uvs.empty() && mesh->uvs.size() != count)
    fail("uvs", "one uv per vertex (" + std::to_string(count) + ")", std::to_string(mesh->uvs.size()));
  if (!mesh->normals.empty() && mesh->normals.size() != count)
    fail("normals", "one normal per vertex (" + std::to_string(count) + ")", std::to_string(mesh->normals.size()));
  for (std::size_t s = 0; s < mesh->subMeshes.size(); ++s) {
    ParseContext::Step sub(context, "subMeshes");
    ParseContext::Step index(context, s);
    const auto& indices = mesh->subMeshes[s];
    // Each three indices form one triangle, so 7 indices (7 % 3 = 1) are refused.
    if (indices.size() % 3 != 0) context.FailWith("whole triangles (a multiple of 3 indices)", std::to_string(indices.size()));
    for (std::size_t i = 0; i < indices.size(); ++i)
      if (indices[i] >= count) {
        ParseContext::Step at(context, i);
        context.FailWith("a vertex index below " + std::to_string(count), std::to_string(indices[i]));
      }
  }
  // Kept after the index checks, since normals are worked out from the triangles, whose indices
  // must lie within the vertices.
  if (mesh->normals.empty()) mesh->RecalculateNormals();
  mesh->RecalculateBounds();
  // Counted once normals exist, so computed ones are charged too. With 12-byte Vec3 and 8-byte
  // Vec2, 4 vertices, 4 normals, 4 uvs and 6 indices come to 96 + 32 + 24 = 152 bytes.
  std::uint64_t kept = (mesh->vertices.size() + mesh->normals.size()) * sizeof(Vec3) + mesh->uvs.size() * sizeof(Vec2);
  for (const auto& indices : mesh->subMeshes) kept += indices.size() * sizeof(std::uint32_t);
  content.Charge(kMeshDataBudget, kept, file);
  return mesh;
}

// Both loaders register for "json"; the asset type tells them apart.
const AssetLoaderRegistration<Material> kMaterialLoader("json", &LoadMaterial);
const AssetLoaderRegistration<Mesh> kMeshLoader("json", &LoadMesh);

// ---------------------------------------------------------------------------------------------
// Built-in meshes, all centred on the local origin.

void AddQuad(Mesh& mesh, Vec3 corner, Vec3 right, Vec3 up, int cellsX, int cellsY) {
  // Indices start after the vertices already present, so several quads can share one mesh: a
  // cube's second face starts at 4.
  const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
  // The face looks along right x up, so swapping the two vectors turns it round. Both cell counts
  // must be at least 1, as u and v divide by them.
  const Vec3 normal = glm::normalize(glm::cross(right, up));
  for (int y = 0; y <= cellsY; ++y)
    for (int x = 0; x <= cellsX; ++x) {
      const float u = static_cast<float>(x) / static_cast<float>(cellsX);
      const float v = static_cast<float>(y) / static_cast<float>(cellsY);
      mesh.vertices.push_back(corner + right * u + up * v);
      mesh.normals.push_back(normal);
      mesh.uvs.push_back({u, v});
    }
  auto& tris = mesh.subMeshes.front();
  const auto row = static_cast<std::uint32_t>(cellsX + 1);
  for (int y = 0; y < cellsY; ++y)
    for (int x = 0; x < cellsX; ++x) {
      const std::uint32_t i = base + static_cast<std::uint32_t>(y) * row + static_cast<std::uint32_t>(x);
      // Two triangles, counter-clockwise seen from the normal's side. For a single cell row is 2,
      // giving 0, 1, 3 and 0, 3, 2.
      tris.insert(tris.end(), {i, i + 1, i + row + 1, i, i + row + 1, i + row});
    }
}

// Radius 0.5, height 2 along local Y, with caps.
void AddCylinder(Mesh& mesh) {
  constexpr int kSegments = 24;
  constexpr float kPi = 3.14159265358979f;
  auto& tris = mesh.subMeshes.front();
  // Runs to kSegments inclusive: the 25th column repeats the first one's position but has u = 1,
  // so the texture does not run backwards across the last segment.
  for (int i = 0; i <= kSegments; ++i) {
    const float u = static_cast<float>(i) / kSegments;
    const float a = u * 2 * kPi;
    // The negated sine makes growing angles turn from +X towards -Z, which lets the winding below
    // face outwards.
    const Vec3 n{std::cos(a), 0, -std::sin(a)};
    for (float y : {-1.0f, 1.0f}) {
      mesh.vertices.push_back({n.x * 0.5f, y, n.z * 0.5f});
      mesh.normals.push_back(n);
      mesh.uvs.push_back({u, (y + 1) * 0.5f});
    }
  }
  // Each column added its bottom vertex (even index) and then its top one (odd). These indices
  // count from 0, so the mesh must be empty on entry.
  for (std::uint32_t i = 0; i < kSegments; ++i) {
    const std::uint32_t b = i * 2;
    tris.insert(tris.end(), {b, b + 2, b + 3, b, b + 3, b + 1});
  }
  // Caps get vertices of their own because their normals differ from the wall's. Each has a centre
  // and 25 rim points, so the centres land at 50 and 76.
  for (float y : {-1.0f, 1.0f}) {
    const auto centre = static_cast<std::uint32_t>(mesh.vertices.size());
    const Vec3 n{0, y, 0};
    mesh.vertices.push_back({0, y, 0});
    mesh.normals.push_back(n);
    mesh.uvs.push_back({0.5f, 0.5f});
    for (int i = 0; i <= kSegments; ++i) {
      const float a = static_cast<float>(i) / kSegments * 2 * kPi;
      mesh.vertices.push_back({std::cos(a) * 0.5f, y, -std::sin(a) * 0.5f});
      mesh.normals.push_back(n);
      mesh.uvs.push_back({0.5f + std::cos(a) * 0.5f, 0.5f + std::sin(a) * 0.5f});
    }
    for (std::uint32_t i = 0; i < kSegments; ++i) {
      const std::uint32_t a = centre + 1 + i, b = a + 1;
      // The rim runs counter-clockwise seen from above, so the bottom cap swaps a and b to face
      // down.
      if (y > 0)
        tris.insert(tris.end(), {centre, a, b});
      else
        tris.insert(tris.end(), {centre, b, a});
    }
  }
}

std::shared_ptr<Mesh> BuildPrimitive(std::string_view name) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = std::string(name);
  // AddQuad and AddCylinder append to the front sub-mesh, so it has to exist first.
  mesh->subMeshes.emplace_back();
  if (name == "quad") {
    AddQuad(*mesh, {-0.5f, -0.5f, 0}, {1, 0, 0}, {0, 1, 0}, 1, 1);
  } else if (name == "plane") {
    // Lies in the XY plane facing +Z, like the quad: 10 by 10 units in one-unit cells, with 121
    // vertices.
    AddQuad(*mesh, {-5, -5, 0}, {10, 0, 0}, {0, 10, 0}, 10, 10);
  } else if (name == "cube") {
    const float h = 0.5f;
    // Faces share no vertices, 24 in all, so each keeps a flat normal and a full 0 to 1 uv range.
    // Right and up are chosen per face so that their cross product points outwards.
    AddQuad(*mesh, {-h, -h, h}, {1, 0, 0}, {0, 1, 0}, 1, 1);    // +Z
    AddQuad(*mesh, {h, -h, -h}, {-1, 0, 0}, {0, 1, 0}, 1, 1);   // -Z
    AddQuad(*mesh, {h, -h, h}, {0, 0, -1}, {0, 1, 0}, 1, 1);    // +X
    AddQuad(*mesh, {-h, -h, -h}, {0, 0, 1}, {0, 1, 0}, 1, 1);   // -X
    AddQuad(*mesh, {-h, h, h}, {1, 0, 0}, {0, 0, -1}, 1, 1);    // +Y
    AddQuad(*mesh, {-h, -h, -h}, {1, 0, 0}, {0, 0, 1}, 1, 1);   // -Y
  } else if (name == "cylinder") {
    AddCylinder(*mesh);
  } else {
    return nullptr;
  }
  mesh->RecalculateBounds();
  return mesh;
}

}  // namespace

namespace data {
std::shared_ptr<Mesh> PrimitiveMesh(std::string_view name) {
  // Prototypes are built once, on the first call. std::less<> lets find take the string_view
  // without making a string.
  static const std::map<std::string, std::shared_ptr<Mesh>, std::less<>> primitives = [] {
    std::map<std::string, std::shared_ptr<Mesh>, std::less<>> all;
    for (const char* n : {"quad", "plane", "cube", "cylinder"}) all.emplace(n, BuildPrimitive(n));
    return all;
  }();
  auto it = primitives.find(name);
  // Callers get a clone, so editing one mesh leaves the prototype and other objects' meshes alone.
  return it == primitives.end() ? nullptr : it->second->Clone();
}

Deferred<std::shared_ptr<Mesh>> ReadMesh(const Json& json, ParseContext& context) {
  if (json.is_string()) {
    const std::string name = json.get<std::string>();
    // Looked up here just to report an unknown name while the JSON context is at hand; the clone
    // is dropped.
    if (!PrimitiveMesh(name)) context.Fail("a primitive \"quad\", \"cube\", \"cylinder\" or \"plane\"", json);
    // Captures the name by value, because the deferred call may run after this function returns,
    // and clones anew for each build.
    return [name](const BuildScope&) { return PrimitiveMesh(name); };
  }
  if (json.is_object() && !json.contains("asset"))
    context.Fail("a primitive name or {\"asset\": \"path\"}", json);
  // Assets are read now, not at build time, and every build receives the same pointer. The cast
  // relies on having asked for typeid(Mesh).
  return Constant(std::static_pointer_cast<Mesh>(ReadAsset(json, context, typeid(Mesh))));
}

Deferred<Sprite> ReadSprite(const Json& json, ParseContext& context) {
  static const FieldTable<Sprite> table = [] {
    FieldTable<Sprite> t;
    t.Add("texture", &Sprite::texture);
    t.Add("rect", &Sprite::rect);
    t.Add("pivot", &Sprite::pivot);
    t.Add("pixelsPerUnit", &Sprite::pixelsPerUnit);
    return t;
  }();
  auto fields = table.List().Read(json, context, "Sprite");
  // Sizes divide by it: zero or less gives no picture, or an endless one.
  if (json.contains("pixelsPerUnit")) {
    ParseContext::Step step(context, "pixelsPerUnit");
    const Json& value = json.at("pixelsPerUnit");
    // Written as a negated comparison so that NaN is refused as well. An absent key skips the
    // check and keeps the default of 100.
    if (!(ReadFloat(value, context) > 0)) context.Fail("a positive number of pixels per unit", value);
  }
  // The closure owns the setters and starts each build from a default Sprite, so omitted keys keep
  // the struct's defaults.
  return [fields = std::move(fields)](const BuildScope& scope) {
    Sprite sprite;
    for (const auto& f : fields) f(&sprite, scope);
    return sprite;
  };
}
}  // namespace data

}  // namespace rulo

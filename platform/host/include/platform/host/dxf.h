#pragma once
// Reading and writing drawings as DXF. Reading accepts ASCII DXF R12 to R2018 (text before R2007
// in the drawing's code page, GBK unless it says ANSI_1252); writing produces R2010 in UTF-8, or
// the drawing's own version when it holds binary ACIS data from an R2013+ file. Everything not
// modelled is kept as read and written back unchanged.
#include "platform/host/dbmain.h"
#include "platform/result.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class AcDbDatabase;

namespace platform::host {

struct DxfWriteOptions {
    /// Replace every entity of a class the host does not define (plug-in entities, kept
    /// foreign entities stay) by the plain entities its worldDraw produces.
    bool plain = false;
};

/// The error code of a file that is not ASCII DXF at all (binary DXF, a DWG drawing): the input
/// is of a kind cadhost refuses, not a damaged drawing.
inline constexpr int kNotAsciiDxf = 2;

/// Reads a DXF file into a new database. Fails with "FILE:LINE: what" for malformed input, and
/// with the code kNotAsciiDxf for binary DXF and DWG files.
[[nodiscard]] Result<std::unique_ptr<AcDbDatabase>> read_dxf_file(const std::string& path);
/// Reads DXF text (`name` appears in messages).
[[nodiscard]] Result<std::unique_ptr<AcDbDatabase>> read_dxf_text(std::string_view text,
                                                                  const std::string& name = "<memory>");
/// The DXF text of `db`.
[[nodiscard]] Result<std::string> write_dxf_text(AcDbDatabase& db, const DxfWriteOptions& options = {});
/// Writes `db` to `path` through a temporary file in the same folder, renamed over `path` only
/// when complete; on failure `path` is untouched and the temporary file removed.
[[nodiscard]] Result<void> write_dxf_file(AcDbDatabase& db, const std::string& path,
                                          const DxfWriteOptions& options = {});

/// Called while a drawing is read, before its blocks and entities, once for each application that
/// the drawing's CLASSES section names for a class the host does not know, so that the host can
/// load the plug-in that provides it and its objects are read as what they are. Objects of classes
/// still unknown afterwards are kept as read. Pass an empty function to remove it.
using ClassApplicationLoader = std::function<void(const std::wstring& application)>;
void set_class_application_loader(ClassApplicationLoader loader);

/// Objects of one class kept as read because no loaded plug-in provides the class.
struct UnloadedClass {
    std::wstring dxf_name;      // as in the drawing ("VSK_SLAB")
    std::wstring application;   // the application the drawing's CLASSES section names for it
    std::size_t count = 0;
};
/// The classes of `db` that the drawing names in its CLASSES section, whose objects loading kept
/// as read (those still there), in the order of that section. The CAD program's own classes
/// ("ObjectDBX Classes", "ACDB_MLEADERSTYLE_CLASS"...) are left out: they are kept as read by design.
std::vector<UnloadedClass> unloaded_classes(AcDbDatabase& db);

/// The drawing's unit follows its $INSUNITS until the kernel's configuration object exists; the
/// kernel then registers this function, and every save stores the unit it answers (nothing keeps
/// the stored value). Pass an empty function to remove it.
using InsunitsProvider = std::function<std::optional<AcDb::UnitsValue>(AcDbDatabase&)>;
void set_insunits_provider(InsunitsProvider provider);
/// The unit of `db` as a save would store it: the provider's answer, else its $INSUNITS.
AcDb::UnitsValue drawing_units(AcDbDatabase& db);

}  // namespace platform::host

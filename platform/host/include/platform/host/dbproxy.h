#pragma once
// Entities and objects kept exactly as read: custom entities whose class is not loaded, and every
// kind the host does not model (3DSOLID, SPLINE, ELLIPSE, DIMENSION, IMAGE, OBJECTS-section
// objects...). Their DXF records are written back unchanged; they can only be erased.
#include "platform/host/dbmain.h"

#include <string>
#include <vector>

class AcDbProxyEntity : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbProxyEntity);
    /// The DXF name of the original entity ("3DSOLID", "VSK_SLAB"...).
    const ACHAR* originalDxfName() const { return dxf_name_.c_str(); }
    const ACHAR* originalClassName() const { return dxf_name_.c_str(); }
    int proxyFlags() const { return 1; }   // erase only

    // Our own: the records as read, the entity first, then its followers (VERTEX... SEQEND).
    std::vector<std::vector<DxfTag>> host_records;
    void host_set_dxf_name(const std::wstring& n) { dxf_name_ = n; }

protected:
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d&) override { return Acad::eNotAllowedForThisProxy; }
    /// Dimensions draw the block that holds their picture (group 2); other kept entities draw nothing.
    bool subWorldDraw(AcGiWorldDraw* wd) override;

private:
    std::wstring dxf_name_;
};

class AcDbProxyObject : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbProxyObject);
    const ACHAR* originalDxfName() const { return dxf_name_.c_str(); }
    std::vector<DxfTag> host_record;
    void host_set_dxf_name(const std::wstring& n) { dxf_name_ = n; }
    /// Group 2 of the record (table records keep their names there), empty if none.
    std::wstring host_name;

private:
    std::wstring dxf_name_;
};

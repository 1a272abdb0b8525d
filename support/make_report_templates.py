#!/usr/bin/python3
"""Builds the bundled Word templates of the sunlight reports (TSunReport, TSunReportJin):

    通用日照分析报告模板.dotx   the generic report, used when the place has no template of its own
    天津日照分析报告模板.dotx   the regional report

Each is a WordprocessingML template (.dotx) with a title, a few headed sections and an empty
paragraph holding each bookmark the reports fill: CLIENT_NAME (the object buildings' names),
NEW_TABLE (the proposed buildings), OLD_TABLE (the existing subject buildings), CLIENT_TABLE (the
shading table) and ANALYSE_TABLE (the window tables). The package is written by hand, with fixed
entry dates, so that the files only change when this script does. A template of your own works as
long as it holds these bookmarks; LibreOffice saves a .dot as .dotx ("Word 2007-365 Template").

    make_report_templates.py [FOLDER]   (default: the folder of this script)
"""
import os
import sys
import zipfile
from xml.sax.saxutils import escape

W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
ENTRY_DATE = (2024, 1, 1, 0, 0, 0)

CONTENT_TYPES = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/word/document.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml"/>'
    "</Types>"
)
PACKAGE_RELS = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" '
    'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
    'Target="word/document.xml"/>'
    "</Relationships>"
)


def run(text, size_pt, bold=False, font="宋体"):
    props = '<w:rFonts w:ascii="%s" w:hAnsi="%s" w:eastAsia="%s"/>' % (font, font, font)
    if bold:
        props += "<w:b/>"
    props += '<w:sz w:val="%d"/><w:szCs w:val="%d"/>' % (size_pt * 2, size_pt * 2)
    return '<w:r><w:rPr>%s</w:rPr><w:t xml:space="preserve">%s</w:t></w:r>' % (props, escape(text))


def paragraph(text, size_pt=12, bold=False, centred=False, font="宋体", after_pt=6):
    ppr = '<w:spacing w:after="%d"/>' % (after_pt * 20)
    if centred:
        ppr += '<w:jc w:val="center"/>'
    return "<w:p><w:pPr>%s</w:pPr>%s</w:p>" % (ppr, run(text, size_pt, bold, font) if text else "")


def heading(text):
    return paragraph(text, size_pt=14, bold=True, font="黑体", after_pt=6)


class Bookmarks:
    def __init__(self):
        self.next_id = 0

    def paragraph(self, name):
        """An empty paragraph holding bookmark `name`."""
        mark = '<w:bookmarkStart w:id="%d" w:name="%s"/><w:bookmarkEnd w:id="%d"/>' % (
            self.next_id, name, self.next_id)
        self.next_id += 1
        return "<w:p>%s</w:p>" % mark


def document(title, subtitle, sections):
    marks = Bookmarks()
    body = [paragraph(title, size_pt=22, bold=True, centred=True, font="黑体", after_pt=12)]
    if subtitle:
        body.append(paragraph(subtitle, centred=True, after_pt=18))
    for head, text, mark in sections:
        body.append(heading(head))
        if text:
            body.append(paragraph(text))
        if mark:
            body.append(marks.paragraph(mark))
    section = ('<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>'
               '<w:pgMar w:top="1440" w:right="1247" w:bottom="1440" w:left="1247" '
               'w:header="851" w:footer="992" w:gutter="0"/></w:sectPr>')
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<w:document xmlns:w="%s"><w:body>%s%s</w:body></w:document>' % (W_NS, "".join(body), section))


GENERIC = document(
    "日照分析报告",
    None,
    [
        ("一、分析对象", "本报告分析下列建筑的窗户日照：", "CLIENT_NAME"),
        ("二、基地内拟建建筑", None, "NEW_TABLE"),
        ("三、基地外参与叠加分析的主体建筑", None, "OLD_TABLE"),
        ("四、主客体遮挡关系", None, "CLIENT_TABLE"),
        ("五、窗日照分析", "红色为不满足日照要求的窗，黄色为建设后恶化的窗。", "ANALYSE_TABLE"),
        ("六、结论", "（由分析人员填写）", None),
    ],
)

TIANJIN = document(
    "天津市建设工程日照分析报告",
    None,
    [
        ("一、项目概况", "（由分析人员填写）", "CLIENT_NAME"),
        ("二、基地内拟建建筑", None, "NEW_TABLE"),
        ("三、基地外参与叠加分析的主体建筑", None, "OLD_TABLE"),
        ("四、基地外客体分析范围内的客体建筑", None, "CLIENT_TABLE"),
        ("五、窗日照分析", None, "ANALYSE_TABLE"),
        ("六、结论", "（由分析人员填写）", None),
    ],
)


def write_template(path, document_xml):
    tmp = path + ".tmp"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in (("[Content_Types].xml", CONTENT_TYPES), ("_rels/.rels", PACKAGE_RELS),
                           ("word/document.xml", document_xml)):
            z.writestr(zipfile.ZipInfo(name, ENTRY_DATE), text.encode("utf-8"), zipfile.ZIP_DEFLATED)
    os.replace(tmp, path)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    write_template(os.path.join(folder, "通用日照分析报告模板.dotx"), GENERIC)
    write_template(os.path.join(folder, "天津日照分析报告模板.dotx"), TIANJIN)


main()

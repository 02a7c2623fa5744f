// The menu of a project, in the sidebar and on the projects screen.
import { defineCatalog } from "../../catalog";

export const projectMenuCatalog = defineCatalog(
  {
    "containers.project.editMenu": "Edit Project…",
    "containers.showInFileExplorer": "Show in File Manager",
    "containers.project.deleteMenu": "Delete Project…",
  },
  {
    es: {
      "containers.project.editMenu": "Editar proyecto…",
      "containers.showInFileExplorer": "Mostrar en el gestor de archivos",
      "containers.project.deleteMenu": "Eliminar proyecto…",
    },
    "zh-CN": {
      "containers.project.editMenu": "编辑项目…",
      "containers.showInFileExplorer": "在文件管理器中显示",
      "containers.project.deleteMenu": "删除项目…",
    },
    ko: {
      "containers.project.editMenu": "프로젝트 편집…",
      "containers.showInFileExplorer": "파일 관리자에서 표시",
      "containers.project.deleteMenu": "프로젝트 삭제…",
    },
    ja: {
      "containers.project.editMenu": "プロジェクトを編集…",
      "containers.showInFileExplorer": "ファイルマネージャーで表示",
      "containers.project.deleteMenu": "プロジェクトを削除…",
    },
    de: {
      "containers.project.editMenu": "Projekt bearbeiten …",
      "containers.showInFileExplorer": "Im Dateimanager anzeigen",
      "containers.project.deleteMenu": "Projekt löschen …",
    },
    fr: {
      "containers.project.editMenu": "Modifier le projet…",
      "containers.showInFileExplorer": "Afficher dans le gestionnaire de fichiers",
      "containers.project.deleteMenu": "Supprimer le projet…",
    },
    "pt-BR": {
      "containers.project.editMenu": "Editar projeto…",
      "containers.showInFileExplorer": "Mostrar no gerenciador de arquivos",
      "containers.project.deleteMenu": "Excluir projeto…",
    },
    it: {
      "containers.project.editMenu": "Modifica progetto…",
      "containers.showInFileExplorer": "Mostra nel gestore file",
      "containers.project.deleteMenu": "Elimina progetto…",
    },
  },
);

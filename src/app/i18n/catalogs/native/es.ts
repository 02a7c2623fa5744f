// Spanish texts of the back end's messages.
import type { NativeTextKey } from "./en";
import type { NativeLanguage } from "./language";

export const es: NativeLanguage<NativeTextKey> = {
  texts: {
    folderMissing: "No se encuentra la carpeta. Es posible que se haya movido, cambiado de nombre o eliminado.",
    folderNotAFolder: "Eso es un archivo, no una carpeta. Elige una carpeta.",
    folderUnreadable: "Glimbra Pro no tiene permiso para leer esa carpeta.",
    screenshotsOverlapping:
      "Esta carpeta se superpone con tu carpeta Glimbra (una está dentro de la otra), así que sus capturas de pantalla se contarían dos veces. Vuelve a conectar Capturas de pantalla a una carpeta que esté fuera de tu carpeta Glimbra.",
    foldersOverlap:
      "La carpeta Glimbra y la carpeta Capturas de pantalla deben ser independientes, sin que ninguna esté dentro de la otra, para que ninguna captura se cuente dos veces. Elige otra carpeta.",
    noGlimbraFolder: "No se ha elegido ninguna carpeta Glimbra.",
    chooseGlimbraFolderFirst: "Primero elige una carpeta Glimbra.",
    libraryNotOpen: "La biblioteca no está abierta.",
    libraryIndexing: "La biblioteca todavía se está indexando.",
    actionNeeded: "Acción necesaria",
    somethingWentWrong: "Algo salió mal",
    ruleLibraryUnreadable:
      "Glimbra Pro no pudo terminar de leer tu biblioteca, así que no puede saber cuántas capturas coinciden con esta regla. Vuelve a intentarlo cuando se haya cargado la biblioteca.",
    ruleScreenshotsUnreadable:
      "Glimbra Pro no puede leer tu carpeta Capturas de pantalla en este momento, así que no puede saber cuántas capturas de pantalla coinciden con esta regla. Vuelve a conectar la carpeta Capturas de pantalla e inténtalo de nuevo.",
    ruleNameEmpty: "Ponle un nombre a la regla.",
    ruleNameTooLong: "Ponle a la regla un nombre más corto (255 caracteres como máximo).",
    ruleNotSaved: "No se pudo guardar la regla.",
    ruleNeedsCollection: "Elige una colección para esta regla o elige otra acción.",
    ruleIncomplete: "Termina la regla antes de guardarla.",
    rulesNotSaved: "No se pudieron guardar tus reglas: {error}",
    ruleOnlineOnly:
      "«{name}» solo está disponible en línea, así que Glimbra Pro no lo descargó para moverlo a «{project}». Se moverá cuando esté disponible en este equipo.",
    ruleMoveFailed: "No se pudo mover «{name}» a «{project}»: {error}",
    screenshotsNotConnected: "La carpeta Capturas de pantalla no está conectada.",
    screenshotsSyncSlow:
      "La sincronización de Capturas de pantalla está tardando más de lo previsto. Seguirá en segundo plano.",
    notACapture: "No es una captura.",
    captureMissing: "Ya no se encuentra esa captura. Es posible que se haya movido o eliminado fuera de Glimbra Pro.",
    capturesMissing: "Ya no se encuentran esas capturas.",
    itemMissing: "Ya no se encuentra «{name}». Es posible que se haya movido o eliminado fuera de Glimbra Pro.",
    dragOnlineOnly:
      "«{name}» solo está disponible en línea, así que Glimbra Pro no lo descargó para arrastrarlo. Primero haz que esté disponible en este equipo.",
    keeperGone:
      "La copia que elegiste conservar ya no está en tu carpeta Glimbra, así que no se movió nada a la Papelera.",
    nothingOpened: "Ninguna aplicación pudo abrir «{name}».",
    nothingShowed: "Ninguna aplicación pudo mostrar «{name}» en su carpeta.",
    webAddressesOnly: "Solo se pueden abrir direcciones web.",
    moveFailed: "No se pudo mover «{name}»: {error}",
    renameFailed: "No se pudo cambiar el nombre de «{name}»: {error}",
    itemFailure: "«{name}»: {reason}",
    capturesNotInFolderOne: "1 captura que ya no está en la carpeta Glimbra",
    capturesNotInFolderMany: "{count} capturas que ya no están en la carpeta Glimbra",
    nameEmpty: "Escribe un nombre.",
    nameForbidden: 'Escribe un nombre sin ninguno de estos caracteres: \\ / : * ? " < > |',
    nameLeadingDot: "Escribe un nombre que no empiece por «.».",
    nameTooLong: "Ese nombre es demasiado largo para el sistema. Elige uno más corto.",
    nameReserved: "«{name}» es un nombre reservado. Elige otro nombre.",
    nameExists: "Ya existe un elemento llamado «{name}» en esa ubicación.",
    notMoved: "Glimbra Pro no pudo quitar el original ({reason}), así que se dejó donde estaba y no se movió nada",
    bothCopies:
      "se hizo una copia en «{folder}», pero no se pudo quitar el original ni deshacer la copia, así que ahora existen las dos. Glimbra Pro no volverá a copiarlo mientras estén ambas; elimina una de ellas para continuar.",
    copyToOtherDriveFailed: "no se pudo copiar a la otra unidad ({reason})",
    reasonOpenElsewhere: "está abierto en otra aplicación",
    reasonDenied: "el sistema denegó el acceso",
    reasonLeftInPlace: "el sistema lo dejó donde estaba",
    reasonCopyIncomplete: "la copia en la otra unidad quedó incompleta",
    reasonGone: "ya no se encuentra",
    reasonNotMoved: "no se movió",
    reasonRecycleNotStarted: "el sistema no pudo empezar a mover archivos a la Papelera",
    reasonRecycleUnexpected: "el traslado a la Papelera falló de forma inesperada",
    reasonNoRecycleBin:
      "aquí no puede ir a la Papelera (es una unidad de red o una unidad sin Papelera), así que Glimbra Pro no lo eliminó",
    reasonNoTrashInMemory:
      "aquí no puede ir a la Papelera (es una unidad en memoria, que no tiene Papelera), así que Glimbra Pro no lo eliminó",
    reasonNoTrashOnSubvolume:
      "aquí no puede ir a la Papelera (es un subvolumen de su unidad, que no tiene Papelera propia), así que Glimbra Pro no lo eliminó",
    reasonNoTrashOnBindMount:
      "aquí no puede ir a la Papelera (es una carpeta montada desde otro lugar, que no tiene Papelera propia), así que Glimbra Pro no lo eliminó",
    reasonTrashFolderUnusable:
      "no se puede usar tu Papelera (falta su carpeta o Glimbra Pro no puede escribir en ella), así que Glimbra Pro no lo eliminó",
    reasonNoLongerACopy: "ya no coincide con la copia que elegiste conservar, así que Glimbra Pro lo conservó",
    reasonRecycleCancelled: "se canceló el traslado a la Papelera",
    reasonSystemError: "el sistema notificó un error: {error}",
    reasonCollectionGone: "la colección a la que esta regla añade capturas ya no existe",
    reasonProjectGone: "ya no se encuentra el proyecto «{project}»",
    collectionNameEmpty: "Escribe un nombre para la colección.",
    collectionNameTooLong: "Escribe un nombre más corto para la colección (255 caracteres como máximo).",
    tagTooLong: "Escribe una etiqueta más corta (255 caracteres como máximo).",
    notesTooLong: "Acorta las notas: pueden contener 64 KB de texto como máximo.",
    sourceAddressTooLong: "Escribe una dirección de origen más corta (8 KB como máximo).",
    collectionMissing: "Esa colección ya no existe.",
    collectionExists: "Ya existe una colección llamada «{name}».",
    collectionsNotSaved: "No se pudieron guardar tus colecciones: {error}",
    collectionsNotSavedRecordsApart:
      "No se pudieron guardar tus colecciones: {error}. Los favoritos, etiquetas y notas que ya habían seguido a sus capturas no se pudieron volver a reunir con sus colecciones.",
    metadataNotSaved: "No se pudieron guardar tus favoritos, etiquetas, notas y apariencias de proyectos: {error}",
    metadataNotSaving:
      "Glimbra Pro no puede guardar tus favoritos, etiquetas, notas y apariencias de proyectos en este momento: {error}. Tus últimos cambios solo se conservan mientras Glimbra Pro siga abierto, y Glimbra Pro seguirá intentando guardarlos.",
    metadataPartLeftOut:
      "Glimbra Pro no pudo leer una parte de tus favoritos, etiquetas, notas y apariencias de proyectos, así que esa parte se ha omitido. No se ha perdido nada: antes de sobrescribir el archivo, Glimbra Pro guarda una copia en la misma carpeta, con «corrupt» en el nombre.",
    collectionsPartLeftOut:
      "Glimbra Pro no pudo leer una parte de tus colecciones, así que esa parte se ha omitido. No se ha perdido nada: antes de sobrescribir el archivo, Glimbra Pro guarda una copia en la misma carpeta, con «corrupt» en el nombre.",
    rulesPartLeftOut:
      "Glimbra Pro no pudo leer una parte de tus reglas, así que esa parte se ha omitido. No se ha perdido nada: antes de sobrescribir el archivo, Glimbra Pro guarda una copia en la misma carpeta, con «corrupt» en el nombre.",
    metadataSetAside:
      "Glimbra Pro no pudo leer tus favoritos, etiquetas, notas y apariencias de proyectos, así que sigue funcionando sin ellos. No se ha perdido nada: el archivo se conserva donde estaba, con «corrupt» en el nombre.",
    collectionsSetAside:
      "Glimbra Pro no pudo leer tus colecciones, así que sigue funcionando sin ellas. No se ha perdido nada: el archivo se conserva donde estaba, con «corrupt» en el nombre.",
    rulesSetAside:
      "Glimbra Pro no pudo leer tus reglas, así que sigue funcionando sin ellas. No se ha perdido nada: el archivo se conserva donde estaba, con «corrupt» en el nombre.",
    metadataTooLarge:
      "Glimbra Pro no pudo leer tus favoritos, etiquetas, notas y apariencias de proyectos porque el archivo donde los guarda es demasiado grande, así que sigue funcionando sin ellos. No se ha perdido nada: el archivo se conserva donde estaba, con «corrupt» en el nombre.",
    collectionsTooLarge:
      "Glimbra Pro no pudo leer tus colecciones porque el archivo donde las guarda es demasiado grande, así que sigue funcionando sin ellas. No se ha perdido nada: el archivo se conserva donde estaba, con «corrupt» en el nombre.",
    rulesTooLarge:
      "Glimbra Pro no pudo leer tus reglas porque el archivo donde las guarda es demasiado grande, así que sigue funcionando sin ellas. No se ha perdido nada: el archivo se conserva donde estaba, con «corrupt» en el nombre.",
    settingsSetAside:
      "Glimbra Pro no pudo leer tu configuración, así que empezó con la configuración predeterminada. No se ha perdido nada: el archivo se conserva donde estaba, con «corrupt» en el nombre.",
    settingsTooLarge:
      "Glimbra Pro no pudo leer tu configuración porque el archivo donde la guarda es demasiado grande, así que empezó con la configuración predeterminada. No se ha perdido nada: el archivo se conserva donde estaba, con «corrupt» en el nombre.",
    moveJournalSetAside:
      "Glimbra Pro no pudo leer su registro de los traslados que estaban en curso la última vez que se cerró, así que una captura movida entonces puede aparecer dos veces, o sin sus favoritos, etiquetas y notas. El registro se conserva donde estaba, con «corrupt» en el nombre.",
    moveJournalUnfinished:
      "Glimbra Pro no pudo terminar los traslados que estaban en curso la última vez que se cerró, así que una captura movida entonces puede aparecer sin sus favoritos, etiquetas y notas. Lo volverá a intentar la próxima vez que se inicie.",
    projectMissing: "Ya no se encuentra el proyecto «{name}».",
    projectMissingById:
      "Ya no se encuentra ese proyecto. Es posible que se haya cambiado de nombre o quitado fuera de Glimbra Pro.",
    projectCreatedCaptureMissing:
      "Se creó «{project}», pero ya no se encuentra la captura. Es posible que se haya movido o eliminado fuera de Glimbra Pro.",
    projectCreatedMoveFailed: "Se creó «{project}», pero no se pudo mover «{name}» a él: {error}",
    projectKeptMoveFailedOne:
      "Se conservó «{project}». Se movió 1 captura a tu carpeta Glimbra, pero no se pudo mover «{file}»: {error}",
    projectKeptMoveFailedMany:
      "Se conservó «{project}». Se movieron {count} capturas a tu carpeta Glimbra, pero no se pudo mover «{file}»: {error}",
    projectKeptRecycleFailedOne:
      "Se conservó «{project}». Se movió 1 captura a la Papelera, pero «{file}» no se pudo mover: {error}",
    projectKeptRecycleFailedMany:
      "Se conservó «{project}». Se movieron {count} capturas a la Papelera, pero «{file}» no se pudo mover: {error}",
    projectFolderNotRecycled: "Las capturas se procesaron, pero no se pudo mover «{project}» a la Papelera: {error}",
    updatesNotSetUp: "Las actualizaciones no están configuradas en esta compilación.",
    updateCheckFailed: "Glimbra Pro no pudo buscar actualizaciones. Vuelve a intentarlo más tarde.",
    updateBusy: "Glimbra Pro sigue trabajando con tus archivos. Vuelve a intentarlo en un momento.",
    updateFailed: "No se pudo instalar la actualización. Vuelve a intentarlo más tarde.",
  },
  store: {
    frame: (what, why) =>
      `Glimbra Pro no puede leer ${what} en este momento porque ${why}. No se ha perdido nada y no se sobrescribirá nada. Glimbra Pro lo seguirá intentando y podrás volver a guardar cambios en cuanto pueda leer el archivo.`,
    what: {
      settings: "tu configuración",
      metadata: "tus favoritos, etiquetas, notas y apariencias de proyectos",
      collections: "tus colecciones",
      rules: "tus reglas",
    },
    why: {
      locked:
        "otra aplicación está usando el archivo donde Glimbra Pro guarda estos datos (a menudo un antivirus o un programa de copias de seguridad)",
      denied: "el sistema no permite que Glimbra Pro abra el archivo donde guarda estos datos",
      other: "el sistema no pudo abrir el archivo donde Glimbra Pro guarda estos datos",
    },
  },
  leftInPlace: {
    clause: (n) =>
      `«{project}» también contiene ${n} que Glimbra no gestiona ({files}), así que la carpeta se dejó donde estaba.`,
    oneFile: "1 archivo",
    manyFiles: "{fileCount} archivos",
    lead: {
      keptOne: "Se movió 1 captura a tu carpeta Glimbra.",
      keptMany: "Se movieron {captureCount} capturas a tu carpeta Glimbra.",
      recycledOne: "Se movió 1 captura a la Papelera.",
      recycledMany: "Se movieron {captureCount} capturas a la Papelera.",
    },
    join: (lead, clause) => `${lead} ${clause}`,
  },
};

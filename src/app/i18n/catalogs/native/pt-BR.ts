// Brazilian Portuguese texts of the back end's messages.
import type { NativeTextKey } from "./en";
import type { NativeLanguage } from "./language";

export const ptBR: NativeLanguage<NativeTextKey> = {
  texts: {
    folderMissing: "Não foi possível encontrar a pasta. Ela pode ter sido movida, renomeada ou excluída.",
    folderNotAFolder: "Isso é um arquivo, não uma pasta. Escolha uma pasta.",
    folderUnreadable: "O Glimbra Pro não tem permissão para ler essa pasta.",
    screenshotsOverlapping:
      "Esta pasta se sobrepõe à sua pasta do Glimbra (uma está dentro da outra), então as capturas de tela dela seriam contadas duas vezes. Reconecte Capturas de tela a uma pasta fora da sua pasta do Glimbra.",
    foldersOverlap:
      "A pasta do Glimbra e a pasta Capturas de tela precisam ser pastas separadas, sem que uma esteja dentro da outra, para que nenhuma captura seja contada duas vezes. Escolha outra pasta.",
    noGlimbraFolder: "Nenhuma pasta do Glimbra foi escolhida.",
    chooseGlimbraFolderFirst: "Escolha primeiro uma pasta do Glimbra.",
    libraryNotOpen: "A biblioteca não está aberta.",
    libraryIndexing: "A biblioteca ainda está sendo indexada.",
    actionNeeded: "Ação necessária",
    somethingWentWrong: "Algo deu errado",
    ruleLibraryUnreadable:
      "O Glimbra Pro não conseguiu terminar de ler sua biblioteca, então não tem como saber quantas capturas correspondem a esta regra. Tente novamente quando a biblioteca terminar de carregar.",
    ruleScreenshotsUnreadable:
      "O Glimbra Pro não consegue ler sua pasta Capturas de tela no momento, então não tem como saber quantas capturas de tela correspondem a esta regra. Reconecte sua pasta Capturas de tela e tente novamente.",
    ruleNameEmpty: "Dê um nome à regra.",
    ruleNameTooLong: "Dê à regra um nome mais curto (no máximo 255 caracteres).",
    ruleNotSaved: "Não foi possível salvar a regra.",
    ruleNeedsCollection: "Escolha uma coleção para esta regra ou escolha outra ação.",
    ruleIncomplete: "Termine a regra antes de salvá-la.",
    rulesNotSaved: "Não foi possível salvar suas regras: {error}",
    ruleOnlineOnly:
      "“{name}” está disponível apenas online, então o Glimbra Pro não o baixou para movê-lo para “{project}”. Ele será movido assim que estiver disponível neste computador.",
    ruleMoveFailed: "Não foi possível mover “{name}” para “{project}”: {error}",
    screenshotsNotConnected: "A pasta Capturas de tela não está conectada.",
    screenshotsSyncSlow:
      "A sincronização de Capturas de tela está demorando mais do que o esperado. Ela continua em segundo plano.",
    notACapture: "Não é uma captura.",
    captureMissing:
      "Não foi possível encontrar essa captura. Ela pode ter sido movida ou excluída fora do Glimbra Pro.",
    capturesMissing: "Não foi possível encontrar essas capturas.",
    itemMissing: "Não foi possível encontrar “{name}”. Ele pode ter sido movido ou excluído fora do Glimbra Pro.",
    dragOnlineOnly:
      "“{name}” está disponível apenas online, então o Glimbra Pro não o baixou para arrastá-lo. Primeiro deixe-o disponível neste computador.",
    keeperGone:
      "A cópia que você escolheu manter não está mais na sua pasta do Glimbra, então nada foi movido para a Lixeira.",
    nothingOpened: "Nenhum aplicativo conseguiu abrir “{name}”.",
    nothingShowed: "Nenhum aplicativo conseguiu mostrar “{name}” na pasta.",
    webAddressesOnly: "Somente endereços da web podem ser abertos.",
    moveFailed: "Não foi possível mover “{name}”: {error}",
    renameFailed: "Não foi possível renomear “{name}”: {error}",
    itemFailure: "“{name}”: {reason}",
    capturesNotInFolderOne: "1 captura que não está mais na pasta do Glimbra",
    capturesNotInFolderMany: "{count} capturas que não estão mais na pasta do Glimbra",
    nameEmpty: "Digite um nome.",
    nameForbidden: 'Digite um nome sem nenhum destes caracteres: \\ / : * ? " < > |',
    nameLeadingDot: "Digite um nome que não comece com “.”.",
    nameTooLong: "Esse nome é longo demais para o sistema. Escolha um mais curto.",
    nameReserved: "“{name}” é um nome reservado. Escolha outro nome.",
    nameExists: "Já existe um item chamado “{name}” nesse local.",
    notMoved:
      "O Glimbra Pro não conseguiu remover o original ({reason}), então ele ficou onde estava e nada foi movido",
    bothCopies:
      "uma cópia foi criada em “{folder}”, mas não foi possível remover o original nem desfazer a cópia, então agora existem as duas cópias. O Glimbra Pro não vai copiá-lo de novo enquanto as duas existirem; remova uma delas para continuar.",
    copyToOtherDriveFailed: "não foi possível copiá-lo para a outra unidade ({reason})",
    reasonOpenElsewhere: "ele está aberto em outro aplicativo",
    reasonDenied: "o sistema negou o acesso a ele",
    reasonLeftInPlace: "o sistema o deixou onde estava",
    reasonCopyIncomplete: "a cópia na outra unidade ficou incompleta",
    reasonGone: "ele não pode mais ser encontrado",
    reasonNotMoved: "ele não foi movido",
    reasonRecycleNotStarted: "o sistema não conseguiu começar a mover arquivos para a Lixeira",
    reasonRecycleUnexpected: "a movimentação para a Lixeira falhou inesperadamente",
    reasonNoRecycleBin:
      "ele não pode ir para a Lixeira aqui (uma unidade de rede ou uma unidade sem Lixeira), então o Glimbra Pro não o excluiu",
    reasonNoTrashInMemory:
      "ele não pode ir para a Lixeira aqui (uma unidade na memória, que não tem Lixeira), então o Glimbra Pro não o excluiu",
    reasonNoTrashOnSubvolume:
      "ele não pode ir para a Lixeira aqui (um subvolume da sua unidade, que não tem Lixeira própria), então o Glimbra Pro não o excluiu",
    reasonNoTrashOnBindMount:
      "ele não pode ir para a Lixeira aqui (uma pasta montada a partir de outro local, que não tem Lixeira própria), então o Glimbra Pro não o excluiu",
    reasonTrashFolderUnusable:
      "sua Lixeira não pode ser usada (a pasta dela não existe ou o Glimbra Pro não tem permissão para gravar nela), então o Glimbra Pro não o excluiu",
    reasonNoLongerACopy: "ele não corresponde mais à cópia que você escolheu manter, então o Glimbra Pro o manteve",
    reasonRecycleCancelled: "a movimentação para a Lixeira foi cancelada",
    reasonSystemError: "o sistema informou um erro: {error}",
    reasonCollectionGone: "a coleção à qual esta regra adiciona capturas não existe mais",
    reasonProjectGone: "o projeto “{project}” não pode mais ser encontrado",
    collectionNameEmpty: "Digite um nome para a coleção.",
    collectionNameTooLong: "Digite um nome mais curto para a coleção (no máximo 255 caracteres).",
    tagTooLong: "Digite uma tag mais curta (no máximo 255 caracteres).",
    notesTooLong: "Encurte as notas: elas podem ter no máximo 64 KB de texto.",
    sourceAddressTooLong: "Digite um endereço de origem mais curto (no máximo 8 KB).",
    collectionMissing: "Essa coleção não existe mais.",
    collectionExists: "Já existe uma coleção chamada “{name}”.",
    collectionsNotSaved: "Não foi possível salvar suas coleções: {error}",
    collectionsNotSavedRecordsApart:
      "Não foi possível salvar suas coleções: {error}. Os favoritos, tags e notas que já tinham acompanhado suas capturas não puderam ser reunidos às suas coleções.",
    metadataNotSaved: "Não foi possível salvar seus favoritos, tags, notas e aparências de projetos: {error}",
    metadataNotSaving:
      "O Glimbra Pro não consegue salvar seus favoritos, tags, notas e aparências de projetos agora: {error}. Suas alterações mais recentes só ficam guardadas enquanto o Glimbra Pro estiver aberto, e o Glimbra Pro continua tentando salvá-las.",
    metadataPartLeftOut:
      "O Glimbra Pro não conseguiu ler parte dos seus favoritos, tags, notas e aparências de projetos, então essa parte ficou de fora. Nada foi perdido: antes de salvar por cima do arquivo, o Glimbra Pro guarda uma cópia dele na mesma pasta, com “corrupt” no nome.",
    collectionsPartLeftOut:
      "O Glimbra Pro não conseguiu ler parte das suas coleções, então essa parte ficou de fora. Nada foi perdido: antes de salvar por cima do arquivo, o Glimbra Pro guarda uma cópia dele na mesma pasta, com “corrupt” no nome.",
    rulesPartLeftOut:
      "O Glimbra Pro não conseguiu ler parte das suas regras, então essa parte ficou de fora. Nada foi perdido: antes de salvar por cima do arquivo, o Glimbra Pro guarda uma cópia dele na mesma pasta, com “corrupt” no nome.",
    metadataSetAside:
      "O Glimbra Pro não conseguiu ler seus favoritos, tags, notas e aparências de projetos, então está funcionando sem eles. Nada foi perdido: o arquivo continua onde estava, com “corrupt” no nome.",
    collectionsSetAside:
      "O Glimbra Pro não conseguiu ler suas coleções, então está funcionando sem elas. Nada foi perdido: o arquivo continua onde estava, com “corrupt” no nome.",
    rulesSetAside:
      "O Glimbra Pro não conseguiu ler suas regras, então está funcionando sem elas. Nada foi perdido: o arquivo continua onde estava, com “corrupt” no nome.",
    metadataTooLarge:
      "O Glimbra Pro não conseguiu ler seus favoritos, tags, notas e aparências de projetos porque o arquivo em que os guarda é grande demais, então está funcionando sem eles. Nada foi perdido: o arquivo continua onde estava, com “corrupt” no nome.",
    collectionsTooLarge:
      "O Glimbra Pro não conseguiu ler suas coleções porque o arquivo em que as guarda é grande demais, então está funcionando sem elas. Nada foi perdido: o arquivo continua onde estava, com “corrupt” no nome.",
    rulesTooLarge:
      "O Glimbra Pro não conseguiu ler suas regras porque o arquivo em que as guarda é grande demais, então está funcionando sem elas. Nada foi perdido: o arquivo continua onde estava, com “corrupt” no nome.",
    settingsSetAside:
      "O Glimbra Pro não conseguiu ler suas configurações, então começou com as configurações padrão. Nada foi perdido: o arquivo continua onde estava, com “corrupt” no nome.",
    settingsTooLarge:
      "O Glimbra Pro não conseguiu ler suas configurações porque o arquivo em que as guarda é grande demais, então começou com as configurações padrão. Nada foi perdido: o arquivo continua onde estava, com “corrupt” no nome.",
    moveJournalSetAside:
      "O Glimbra Pro não conseguiu ler o registro das movimentações em andamento quando foi fechado pela última vez, então uma captura movida nesse momento pode aparecer duas vezes, ou sem seus favoritos, tags e notas. O registro continua onde estava, com “corrupt” no nome.",
    moveJournalUnfinished:
      "O Glimbra Pro não conseguiu concluir as movimentações em andamento quando foi fechado pela última vez, então uma captura movida nesse momento pode aparecer sem seus favoritos, tags e notas. Ele tentará de novo na próxima vez que for iniciado.",
    projectMissing: "Não foi possível encontrar o projeto “{name}”.",
    projectMissingById:
      "Não foi possível encontrar esse projeto. Ele pode ter sido renomeado ou removido fora do Glimbra Pro.",
    projectCreatedCaptureMissing:
      "“{project}” foi criado, mas a captura não pode mais ser encontrada. Ela pode ter sido movida ou excluída fora do Glimbra Pro.",
    projectCreatedMoveFailed: "“{project}” foi criado, mas não foi possível mover “{name}” para ele: {error}",
    projectKeptMoveFailedOne:
      "“{project}” foi mantido. 1 captura foi movida para sua pasta do Glimbra, mas não foi possível mover “{file}”: {error}",
    projectKeptMoveFailedMany:
      "“{project}” foi mantido. {count} capturas foram movidas para sua pasta do Glimbra, mas não foi possível mover “{file}”: {error}",
    projectKeptRecycleFailedOne:
      "“{project}” foi mantido. 1 captura foi movida para a Lixeira, mas “{file}” não: {error}",
    projectKeptRecycleFailedMany:
      "“{project}” foi mantido. {count} capturas foram movidas para a Lixeira, mas “{file}” não: {error}",
    projectFolderNotRecycled:
      "As capturas foram processadas, mas não foi possível mover “{project}” para a Lixeira: {error}",
    updatesNotSetUp: "As atualizações não estão configuradas nesta versão.",
    updateCheckFailed: "O Glimbra Pro não conseguiu procurar atualizações. Tente novamente mais tarde.",
    updateBusy: "O Glimbra Pro ainda está trabalhando com seus arquivos. Tente novamente em instantes.",
    updateFailed: "Não foi possível instalar a atualização. Tente novamente mais tarde.",
  },
  store: {
    frame: (what, why) =>
      `O Glimbra Pro não consegue ler ${what} agora porque ${why}. Nada foi perdido e nada será salvo por cima. O Glimbra Pro continua tentando, e você poderá salvar alterações novamente assim que ele conseguir ler o arquivo.`,
    what: {
      settings: "suas configurações",
      metadata: "seus favoritos, tags, notas e aparências de projetos",
      collections: "suas coleções",
      rules: "suas regras",
    },
    why: {
      locked:
        "outro aplicativo está usando o arquivo onde o Glimbra Pro guarda esses dados (geralmente um antivírus ou um programa de backup)",
      denied: "o sistema não está permitindo que o Glimbra Pro abra o arquivo onde guarda esses dados",
      other: "o sistema não conseguiu abrir o arquivo onde o Glimbra Pro guarda esses dados",
    },
  },
  leftInPlace: {
    clause: (n) =>
      `“{project}” também contém ${n} que o Glimbra não gerencia ({files}), então a pasta foi mantida no lugar.`,
    oneFile: "1 arquivo",
    manyFiles: "{fileCount} arquivos",
    lead: {
      keptOne: "1 captura foi movida para sua pasta do Glimbra.",
      keptMany: "{captureCount} capturas foram movidas para sua pasta do Glimbra.",
      recycledOne: "1 captura foi movida para a Lixeira.",
      recycledMany: "{captureCount} capturas foram movidas para a Lixeira.",
    },
    join: (lead, clause) => `${lead} ${clause}`,
  },
};
